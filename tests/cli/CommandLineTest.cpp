// SPDX-License-Identifier: GPL-3.0-or-later
// The options of nomira-cli against the rules file: every rule field reaches both,
// and the same rules given either way are equal.
#include "cli/CommandLine.h"
#include "../core/RuleFieldSamples.h"
#include "cli/RuleValues.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace
{

QJsonValue jsonOf(const QString& v)
{
    return v;
}
QJsonValue jsonOf(bool v)
{
    return v;
}
QJsonValue jsonOf(qint64 v)
{
    return double(v);
}
template <typename E> QJsonValue jsonOf(E v)
{
    return optionLabel(v);
}

QString textOf(const QString& v)
{
    return v;
}
QString textOf(qint64 v)
{
    return QString::number(v);
}
template <typename E> QString textOf(E v)
{
    return QString(optionId(v));
}

RenameRules fromFile(const QJsonObject& json)
{
    auto parsed = parseRules(QJsonDocument(json).toJson());
    if (auto* problem = std::get_if<QString>(&parsed)) {
        ADD_FAILURE() << problem->toStdString();
        return {};
    }
    return std::get<RulesFile>(parsed).rules;
}

CommandLine fromOptions(const QStringList& args)
{
    auto parsed = parseCommandLine(args);
    if (auto* problem = std::get_if<QString>(&parsed)) {
        ADD_FAILURE() << args.join(u' ').toStdString() << ": " << problem->toStdString();
        return {};
    }
    return std::get<CommandLine>(parsed);
}

// The option of every field, given a value other than the default, sets the same rules
// as a rules file with that member; both differ from the defaults.
TEST(CommandLine, EveryRuleFieldHasAnOptionEqualToItsRulesFileMember)
{
    const RenameRules defaults;
    forEachRuleField([&](const auto& field) {
        SCOPED_TRACE(field.name);
        using T = typename std::decay_t<decltype(field)>::Type;
        const T value = RuleFieldSamples::otherValue(defaults.*field.member);
        const QString option = QStringLiteral("--") + QLatin1String(field.option);
        QStringList args;
        QJsonObject json{{QLatin1String(field.name), jsonOf(value)}};
        if constexpr (std::is_same_v<T, bool>) {
            args << option;
        } else if (field.form == OptionForm::flagValue) {
            args << option + QLatin1Char('=') + textOf(value);
            // The value comes with the flag of the same option.
            forEachRuleField([&](const auto& flag) {
                if (flag.form == OptionForm::flag &&
                    QLatin1String(flag.option) == QLatin1String(field.option))
                    json.insert(QLatin1String(flag.name), true);
            });
        } else {
            args << option << textOf(value);
        }
        const RenameRules byOption = fromOptions(args).settings.rules;
        const RenameRules byFile = fromFile(json);
        EXPECT_TRUE(byOption.*field.member == value);
        EXPECT_TRUE(byFile.*field.member == value);
        EXPECT_TRUE(byOption == byFile);
        EXPECT_FALSE(byOption == defaults);
    });
}

// The help text and the man page name every option, and the man page every member of
// a rules file.
TEST(CommandLine, EveryRuleFieldIsDocumented)
{
    QFile manPage(QStringLiteral(NOMIRA_CLI_MAN_PAGE));
    ASSERT_TRUE(manPage.open(QIODevice::ReadOnly));
    const QString man = QString::fromUtf8(manPage.readAll());
    const QString help = usageText();
    auto roff = [](QString text) { return text.replace(QLatin1Char('-'), QStringLiteral("\\-")); };
    forEachRuleField([&](const auto& field) {
        const QString option = QStringLiteral("--") + QLatin1String(field.option);
        EXPECT_TRUE(help.contains(option)) << field.option;
        EXPECT_TRUE(man.contains(roff(option))) << field.option;
        EXPECT_TRUE(man.contains(QLatin1String(field.name))) << field.name;
    });
}

TEST(CommandLine, OptionsEqualTheSameRulesFile)
{
    struct Case {
        const char* name;
        QStringList args;
        QByteArray json;
    };
    const std::vector<Case> cases = {
        {"option values by id, in any letter case",
         {u"--case"_s, u"UPPER"_s, u"--spaces=Dash"_s, u"--order"_s, u"date"_s},
         R"({"caseStyle": "upper", "spaces": "DASH", "order": "Date"})"},
        {"option values by id",
         {u"--case"_s, u"upper"_s, u"--spaces=dash"_s, u"--position"_s, u"before"_s},
         R"({"caseStyle": "CHỮ HOA", "spaces": "Đổi thành -", "numberPosition": "Trước tên"})"},
        {"option values by Vietnamese label",
         {u"--case"_s, u"Viết Hoa Mỗi Từ"_s, u"--order"_s, u"Theo tên"_s},
         R"({"caseStyle": "Viết Hoa Mỗi Từ", "order": "Theo tên"})"},
        {"date without a format keeps the default", {u"--date"_s}, R"({"useDateName": true})"},
        {"date with a format", {u"--date=yyyy.MM"_s}, R"({"useDateName": true, "dateFormat": "yyyy.MM"})"},
        {"number with a start",
         {u"--number=-3"_s, u"--digits"_s, u"4"_s},
         R"({"numbering": true, "numberStart": -3, "numberDigits": 4})"},
        {"an empty separator",
         {u"--number"_s, u"--separator="_s},
         R"({"numbering": true, "numberSeparator": ""})"},
        {"texts that look like options",
         {u"--find"_s, u"--x"_s, u"--replace=a=b"_s},
         R"({"find": "--x", "replace": "a=b"})"},
        {"a 64-bit start",
         {u"--number=9223372036854775807"_s},
         R"({"numbering": true, "numberStart": 9007199254740992})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = fromOptions(c.args);
        auto parsed = parseRules(c.json);
        ASSERT_TRUE(std::holds_alternative<RulesFile>(parsed)) << std::get<QString>(parsed).toStdString();
        const RulesFile& file = std::get<RulesFile>(parsed);
        if (std::string_view(c.name) == "a 64-bit start") {
            // Beyond what a JSON number holds exactly, only the option reaches it.
            EXPECT_EQ(line.settings.rules.numberStart, Q_INT64_C(9223372036854775807));
            continue;
        }
        EXPECT_TRUE(line.settings.rules == file.rules);
        EXPECT_EQ(line.settings.order, file.order);
    }
}

TEST(CommandLine, ProgramOptionsAndPaths)
{
    const CommandLine line =
        fromOptions({u"--json"_s, u"a.txt"_s, u"--apply"_s, u"--lang=en"_s, u"--"_s, u"--prefix"_s, u"-"_s});
    EXPECT_TRUE(line.json);
    EXPECT_TRUE(line.apply);
    EXPECT_FALSE(line.undo);
    EXPECT_EQ(line.lang, u"en"_s);
    EXPECT_EQ(line.paths, QStringList({u"a.txt"_s, u"--prefix"_s, u"-"_s}));
    EXPECT_TRUE(line.settings.rules == RenameRules{});

    EXPECT_EQ(fromOptions({u"-"_s}).paths, QStringList{u"-"_s}); // a file named "-"
    EXPECT_EQ(fromOptions({u"--version"_s}).action, CommandLine::Action::version);
    EXPECT_EQ(fromOptions({u"--prefix"_s, u"a"_s, u"-h"_s}).action, CommandLine::Action::help);
    EXPECT_EQ(languageArgument({u"--lang"_s, u"vi"_s, u"--lang=en"_s}), u"en"_s);
    EXPECT_EQ(languageArgument({u"--"_s, u"--lang=en"_s}), std::nullopt);
    EXPECT_EQ(languageArgument({u"--lang"_s, u"fr"_s}), std::nullopt);
}

TEST(CommandLine, BadOptionsAreRefusedWithAReason)
{
    struct Case {
        const char* name;
        QStringList args;
    };
    const std::vector<Case> cases = {
        {"unknown long option", {u"--prefx"_s, u"a"_s}},
        {"unknown short option", {u"-x"_s}},
        {"missing value", {u"--find"_s}},
        {"value of a flag", {u"--match-case=yes"_s}},
        {"value of a program switch", {u"--apply=1"_s}},
        {"option value padded with a space", {u"--case"_s, u"upper "_s}},
        {"option value with a space", {u"--spaces"_s, u"dash "_s}},
        {"unknown order", {u"--order"_s, u"size"_s}},
        {"fractional digits", {u"--digits"_s, u"1.5"_s}},
        {"number beyond 64 bits", {u"--digits"_s, u"9223372036854775808"_s}},
        {"start that is not a number", {u"--number=one"_s}},
        {"unknown language", {u"--lang"_s, u"fr"_s}},
        {"undo with files", {u"--undo"_s, u"a.txt"_s}},
        {"undo with rules", {u"--undo"_s, u"--prefix"_s, u"x"_s}},
        {"two rules files", {u"--rules"_s, u"a.json"_s, u"--rules"_s, u"b.json"_s}},
        {"missing rules file", {u"--rules"_s, u"/nonexistent/rules.json"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parseCommandLine(c.args);
        ASSERT_TRUE(std::holds_alternative<QString>(parsed));
        EXPECT_FALSE(std::get<QString>(parsed).isEmpty());
    }
}

} // namespace
