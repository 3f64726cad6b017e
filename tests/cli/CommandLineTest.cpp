// SPDX-License-Identifier: GPL-3.0-or-later
// The options of nomira-cli against the rules file: every rule field reaches both,
// and the same rules given either way are equal.
#include "cli/CommandLine.h"
#include "../core/RuleFieldSamples.h"
#include "core/RuleValues.h"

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
QJsonValue jsonOf(FindScope v)
{
    return optionId(v);
}
QJsonValue jsonOf(TextPosition v)
{
    return v.fromEnd && v.offset == 0 ? QJsonValue(u"end"_s)
                                      : QJsonValue(double(v.fromEnd ? -v.offset : v.offset));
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
QString textOf(TextPosition v)
{
    return v.fromEnd && v.offset == 0 ? u"end"_s : QString::number(v.fromEnd ? -v.offset : v.offset);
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
        {"regex, scope and a new extension",
         {u"--regex"_s, u"--find"_s, u"(a)"_s, u"--scope"_s, u"both"_s, u"--extension"_s, u".png"_s},
         R"j({"useRegex": true, "find": "(a)", "findScope": "both", "newExtension": ".png"})j"},
        {"an empty extension removes it", {u"--extension"_s, QString()}, R"({"removeExtension": true})"},
        {"each --at goes with the edit just before it",
         {u"--insert"_s, u"X"_s, u"--at"_s, u"end"_s, u"--delete"_s, u"2"_s, u"--at=-3"_s},
         R"({"insertText": "X", "insertAt": "end", "deleteCount": 2, "deleteAt": -3})"},
        {"positions by options of their own",
         {u"--delete-at=4"_s, u"--delete"_s, u"1"_s, u"--insert-at"_s, u"0"_s},
         R"({"deleteAt": "4", "deleteCount": 1, "insertAt": 0})"},
        {"a number step, per folder",
         {u"--number"_s, u"--number-step"_s, u"-5"_s, u"--number-per-folder"_s},
         R"({"numbering": true, "numberStep": -5, "numberPerFolder": true})"},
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

    // The batch to undo, attached or as the next argument; a file of that name is not one.
    EXPECT_EQ(fromOptions({u"--undo=20240501-100000-000"_s}).undoId, u"20240501-100000-000"_s);
    const CommandLine undo = fromOptions({u"--undo"_s, u"20240501-100000-000-2"_s});
    EXPECT_TRUE(undo.undo && undo.paths.isEmpty());
    EXPECT_EQ(undo.undoId, u"20240501-100000-000-2"_s);
    EXPECT_EQ(fromOptions({u"--apply"_s, u"--undo"_s, u"20240501-100000-000"_s}).undoId, std::nullopt);
    EXPECT_TRUE(fromOptions({u"--history"_s, u"--json"_s}).history);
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
        {"undo of an id and a file", {u"--undo"_s, u"20240501-100000-000"_s, u"a.txt"_s}},
        {"undo of what is not an id", {u"--undo=../x"_s}},
        {"an id to undo with --apply", {u"--apply"_s, u"--undo=20240501-100000-000"_s, u"a.txt"_s}},
        {"history with files", {u"--history"_s, u"a.txt"_s}},
        {"history with undo", {u"--history"_s, u"--undo"_s}},
        {"two rules files", {u"--rules"_s, u"a.json"_s, u"--rules"_s, u"b.json"_s}},
        {"missing rules file", {u"--rules"_s, u"/nonexistent/rules.json"_s}},
        {"--at without an edit before it", {u"--at"_s, u"1"_s}},
        {"a second --at for one edit", {u"--insert"_s, u"x"_s, u"--at"_s, u"1"_s, u"--at"_s, u"2"_s}},
        {"a position that is none", {u"--insert-at"_s, u"middle"_s}},
        {"an unknown scope", {u"--scope"_s, u"all"_s}},
        {"a value of --recursive", {u"--recursive=1"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parseCommandLine(c.args);
        ASSERT_TRUE(std::holds_alternative<QString>(parsed));
        EXPECT_FALSE(std::get<QString>(parsed).isEmpty());
    }
}

TEST(CommandLine, AnInvalidPatternIsRefusedWithWhereAndWhy)
{
    auto parsed = parseCommandLine({u"--regex"_s, u"--find"_s, u"ab(c"_s, u"x.txt"_s});
    ASSERT_TRUE(std::holds_alternative<QString>(parsed));
    EXPECT_TRUE(std::get<QString>(parsed).contains(u"4"_s)) << std::get<QString>(parsed).toStdString();
    // The same text is a plain find without --regex.
    EXPECT_TRUE(std::holds_alternative<CommandLine>(parseCommandLine({u"--find"_s, u"ab(c"_s})));
    EXPECT_TRUE(fromOptions({u"--recursive"_s, u"d"_s}).recursive);
    EXPECT_FALSE(fromOptions({u"d"_s}).recursive);
}

} // namespace
