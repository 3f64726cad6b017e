// SPDX-License-Identifier: GPL-3.0-or-later
#include "CoreTestSupport.h"

#include "RuleFieldSamples.h"

#include <type_traits>

using namespace CoreTest;
using namespace Qt::StringLiterals;

namespace
{

TEST(RenameRules, TheFieldTableListsEveryFieldInOrder)
{
    const char* const expected[] = {"find",           "replace",       "matchCase",    "prefix",
                                    "suffix",         "useDateName",   "dateFormat",   "numbering",
                                    "numberPosition", "numberStart",   "numberDigits", "numberSeparator",
                                    "caseStyle",      "removeAccents", "spaces",       "lowercaseExtension",
                                    "fixDuplicates",  "companions"};
    static_assert(std::size(expected) == ruleFieldCount);
    size_t at = 0;
    forEachRuleField([&](const auto& field) {
        EXPECT_STREQ(field.name, expected[at]) << "position " << at;
        using T = typename std::decay_t<decltype(field)>::Type;
        // Texts, and only texts, compare under canonical equivalence.
        EXPECT_EQ(field.compare == FieldCompare::canonical, (std::is_same_v<T, QString>)) << field.name;
        EXPECT_TRUE(field.option && *field.option) << field.name;
        ++at;
    });
}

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
        edited.*field.member = RuleFieldSamples::otherValue(defaults.*field.member);
        EXPECT_FALSE(edited == defaults) << field.name;
        EXPECT_FALSE(defaults == edited) << field.name;
        EXPECT_TRUE(edited == edited) << field.name;
        edited.*field.member = defaults.*field.member;
        EXPECT_TRUE(edited == defaults) << field.name;
    });
}

TEST(RenameRules, EveryTextComparesUnderCanonicalEquivalence)
{
    forEachRuleField([](const auto& field) {
        if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::Type, QString>) {
            RenameRules composed, decomposed;
            composed.*field.member = u"Nguy\u1EC5n \u00E9"_s;
            decomposed.*field.member = u"Nguye\u0302\u0303n e\u0301"_s;
            EXPECT_TRUE(composed == decomposed) << field.name;
            decomposed.*field.member = u"Nguye\u0302\u0303n E\u0301"_s;
            EXPECT_FALSE(composed == decomposed) << field.name; // letter case still counts
        }
    });
}

TEST(RenameRules, OptionsByRawValue)
{
    EXPECT_EQ(fromRawValue<SortOrder>(u"Theo tên"_s), SortOrder::name);
    for (const QString& wrong : {u"theo tên"_s, u"name"_s, QString(), u" Theo tên"_s})
        EXPECT_EQ(fromRawValue<SortOrder>(wrong), std::nullopt) << wrong.toStdString();
    EXPECT_EQ(fromRawValue<CaseStyle>(u"Viết Hoa Mỗi Từ"_s), CaseStyle::title);
    EXPECT_EQ(fromRawValue<SpaceStyle>(u"Đổi thành _"_s), SpaceStyle::underscore);
    EXPECT_EQ(fromRawValue<NumberPosition>(u"Thay cả tên"_s), NumberPosition::replace);
    // With Vietnamese in force the label is the raw value itself.
    EXPECT_EQ(title(CaseStyle::upper), u"CHỮ HOA"_s);
    EXPECT_EQ(optionId(SortOrder::date), u"Theo ngày chụp / tạo"_s);
}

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

TEST(RenamePlan, ChangedIsCanonicalAndCaseSensitive)
{
    Folder folder;
    auto item = [&](const QString& current, const QString& renamed) {
        return RenamePlan::Item{folder.file(current), renamed, std::nullopt};
    };
    EXPECT_FALSE(item(u"Nguy\u1EC5n.jpg"_s, u"Nguye\u0302\u0303n.jpg"_s).changed());
    EXPECT_FALSE(item(u"Nguye\u0302\u0303n.jpg"_s, u"Nguy\u1EC5n.jpg"_s).changed());
    EXPECT_TRUE(item(u"a.jpg"_s, u"A.jpg"_s).changed());
    EXPECT_FALSE(item(u"a.jpg"_s, u"a.jpg"_s).changed());

    RenamePlan plan{{item(u"a.jpg"_s, u"b.jpg"_s), item(u"c.jpg"_s, u"c.jpg"_s)}};
    EXPECT_TRUE(plan.canApply());
    plan.items[1].problem = u"x"_s; // even on an unchanged item, a problem blocks
    EXPECT_FALSE(plan.canApply());
    EXPECT_EQ(plan.problemCount(), 1);
}

} // namespace
