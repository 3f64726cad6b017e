// SPDX-License-Identifier: GPL-3.0-or-later
#include "CoreTestSupport.h"

#include "RuleFieldSamples.h"

#include <type_traits>

using namespace CoreTest;
using namespace Qt::StringLiterals;

namespace
{

// Checks the rule fields, the texts that name options, the split of a file name, and when a plan
// counts as changed or blocked. The first three tests walk the field table through
// forEachRuleField, so a field added there is checked without further code, as long as
// RuleFieldSamples::otherValue can handle its type. The other tests compare literal names and
// options with fixed results.
TEST(RenameRules, TheFieldTableListsEveryFieldInOrder)
{
    // The order counts as well as the names: a field that is added, moved or renamed in the table
    // needs the same change here.
    const char* const expected[] = {
        "find",           "replace",         "matchCase",     "prefix",
        "suffix",         "useDateName",     "dateFormat",    "numbering",
        "numberPosition", "numberStart",     "numberDigits",  "numberSeparator",
        "caseStyle",      "removeAccents",   "spaces",        "lowercaseExtension",
        "useRegex",       "findScope",       "newExtension",  "removeExtension",
        "insertText",     "insertAt",        "deleteCount",   "deleteAt",
        "numberStep",     "numberPerFolder", "fixDuplicates", "companions"};
    // Stops the build when the counts differ, before expected[at] could be read past its end.
    static_assert(std::size(expected) == ruleFieldCount);
    size_t at = 0;
    forEachRuleField([&](const auto& field) {
        EXPECT_STREQ(field.name, expected[at]) << "position " << at;
        using T = typename std::decay_t<decltype(field)>::Type;
        // Texts, and only texts, compare under canonical equivalence.
        EXPECT_EQ(field.compare == FieldCompare::canonical, (std::is_same_v<T, QString>)) << field.name;
        // The pointer is tested before it is read, so a field without an option fails here instead
        // of crashing.
        EXPECT_TRUE(field.option && *field.option) << field.name;
        ++at;
    });
}

// Each round edits one field of a fresh object, so an equality that overlooks that field fails
// under its name.
TEST(RenameRules, DefaultsAndEqualityFieldByField)
{
    const RenameRules defaults;
    EXPECT_EQ(defaults.numberSeparator, u" "_s);
    EXPECT_EQ(defaults.dateFormat, u"yyyy-MM-dd HH.mm.ss"_s);
    EXPECT_EQ(defaults.numberStart, 1);
    EXPECT_EQ(defaults.numberDigits, 2);
    EXPECT_TRUE(RenameRules() == RenameRules{});

    forEachRuleField([&](const auto& field) {
        RenameRules edited;
        // The overload is picked by the field's type: numberStart goes from 1 to 8, a bool flips,
        // and a text gets an ending.
        edited.*field.member = RuleFieldSamples::otherValue(defaults.*field.member);
        EXPECT_FALSE(edited == defaults) << field.name;
        EXPECT_FALSE(defaults == edited) << field.name;
        EXPECT_TRUE(edited == edited) << field.name;
        // Putting the default back must restore equality, so the edit left no other trace.
        edited.*field.member = defaults.*field.member;
        EXPECT_TRUE(edited == defaults) << field.name;
    });
}

TEST(RenameRules, EveryTextComparesUnderCanonicalEquivalence)
{
    forEachRuleField([](const auto& field) {
        // For fields of other types the body is discarded at compile time; assigning a text to a
        // bool field would not compile.
        if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::Type, QString>) {
            RenameRules composed, decomposed;
            // U+1EC5 is one code point here and e with two combining marks below. The two are
            // canonically equivalent, so the rules must be equal.
            composed.*field.member = u"Nguy\u1EC5n \u00E9"_s;
            decomposed.*field.member = u"Nguye\u0302\u0303n e\u0301"_s;
            EXPECT_TRUE(composed == decomposed) << field.name;
            decomposed.*field.member = u"Nguye\u0302\u0303n E\u0301"_s;
            EXPECT_FALSE(composed == decomposed) << field.name; // letter case still counts
        }
    });
}

// An id matches in any letter case, while a label must match exactly: NaMe is accepted, but the
// label with a small first letter is not.
TEST(RenameRules, OptionsByIdOrLabel)
{
    EXPECT_EQ(optionFromText<SortOrder>(u"Theo tên"_s), SortOrder::name);
    EXPECT_EQ(optionFromText<SortOrder>(u"name"_s), SortOrder::name);
    EXPECT_EQ(optionFromText<SortOrder>(u"NaMe"_s), SortOrder::name);
    // Spaces are not trimmed, a null text is no option, and an id with a letter too many does not
    // match.
    for (const QString& wrong : {u"theo tên"_s, u" name"_s, QString(), u" Theo tên"_s, u"names"_s})
        EXPECT_EQ(optionFromText<SortOrder>(wrong), std::nullopt) << wrong.toStdString();
    EXPECT_EQ(optionFromText<CaseStyle>(u"Viết Hoa Mỗi Từ"_s), CaseStyle::title);
    EXPECT_EQ(optionFromText<CaseStyle>(u"Upper"_s), CaseStyle::upper);
    EXPECT_EQ(optionFromText<SpaceStyle>(u"Đổi thành _"_s), SpaceStyle::underscore);
    EXPECT_EQ(optionFromText<SpaceStyle>(u"underscore"_s), SpaceStyle::underscore);
    EXPECT_EQ(optionFromText<NumberPosition>(u"Thay cả tên"_s), NumberPosition::replace);
    EXPECT_EQ(optionFromText<NumberPosition>(u"BEFORE"_s), NumberPosition::before);
    // Ids are ASCII and tell every value of a type apart.
    auto distinctAsciiIds = [](auto all) {
        QStringList ids;
        for (auto value : all) {
            const QString id = QString(optionId(value));
            // The two encodings give the same bytes only for pure ASCII: é takes one byte in
            // Latin-1 and two in UTF-8.
            EXPECT_TRUE(!id.isEmpty() && id.toLatin1() == id.toUtf8()) << id.toStdString();
            // Compared without case because the lookup ignores it: two ids that differ in case
            // alone could not be told apart.
            EXPECT_FALSE(ids.contains(id, Qt::CaseInsensitive)) << id.toStdString();
            ids << id;
        }
    };
    distinctAsciiIds(Option<CaseStyle>::allCases);
    distinctAsciiIds(Option<SpaceStyle>::allCases);
    distinctAsciiIds(Option<NumberPosition>::allCases);
    distinctAsciiIds(Option<SortOrder>::allCases);
    // With Vietnamese in force the title is the label itself.
    EXPECT_EQ(title(CaseStyle::upper), u"CHỮ HOA"_s);
    EXPECT_EQ(optionLabel(SortOrder::date), u"Theo ngày chụp / tạo"_s);
    // The scope is known by ASCII ids, in the order the panel lists it.
    QStringList ids;
    for (FindScope scope : Option<FindScope>::allCases)
        ids << QString(optionId(scope));
    EXPECT_EQ(ids, QStringList({u"name"_s, u"extension"_s, u"both"_s}));
}

// The split is at the last dot, so archive.tar.gz has the extension gz. A dot at the very start
// begins no extension, and .profile is all name.
TEST(RenameFile, NameAndExtensionSplit)
{
    struct Row {
        QString last, name, ext;
    } rows[] = {
        {u"IMG_0001.JPG"_s, u"IMG_0001"_s, u"JPG"_s}, {u"archive.tar.gz"_s, u"archive.tar"_s, u"gz"_s},
        {u"photo"_s, u"photo"_s, QString()},          {u"a.b.c"_s, u"a.b"_s, u"c"_s},
        {u".profile"_s, u".profile"_s, QString()},    {u"ảnh đẹp.HEIC"_s, u"ảnh đẹp"_s, u"HEIC"_s},
    };
    Folder folder;
    for (const Row& row : rows) {
        const RenameFile file = folder.file(row.last);
        EXPECT_EQ(file.name(), row.name) << row.last.toStdString();
        EXPECT_EQ(file.ext(), row.ext) << row.last.toStdString();
    }
}

// A new spelling of the same characters is no change, whereas a.jpg to A.jpg is one.
TEST(RenamePlan, ChangedIsCanonicalAndCaseSensitive)
{
    Folder folder;
    auto item = [&](const QString& current, const QString& renamed) {
        return RenamePlan::Item{folder.file(current), renamed, Problem::none};
    };
    EXPECT_FALSE(item(u"Nguy\u1EC5n.jpg"_s, u"Nguye\u0302\u0303n.jpg"_s).changed());
    EXPECT_FALSE(item(u"Nguye\u0302\u0303n.jpg"_s, u"Nguy\u1EC5n.jpg"_s).changed());
    EXPECT_TRUE(item(u"a.jpg"_s, u"A.jpg"_s).changed());
    EXPECT_FALSE(item(u"a.jpg"_s, u"a.jpg"_s).changed());

    // One item with a new name is enough to apply the plan; c.jpg keeps its own and does not stand
    // in the way.
    RenamePlan plan{{item(u"a.jpg"_s, u"b.jpg"_s), item(u"c.jpg"_s, u"c.jpg"_s)}};
    EXPECT_TRUE(plan.canApply());
    plan.items[1].problem = Problem::taken; // even on an unchanged item, a problem blocks
    EXPECT_FALSE(plan.canApply());
    EXPECT_EQ(plan.problemCount(), 1);
}

} // namespace
