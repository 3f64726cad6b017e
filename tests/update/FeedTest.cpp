// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/Feed.h"

#include <gtest/gtest.h>

namespace
{

QByteArray oneVersion(const QByteArray& versionMembers)
{
    return R"({"apps":[{"id":"nomira","versions":[{)" + versionMembers + "}]}]}";
}

struct DecodeCase {
    const char* name;
    QByteArray json;
    bool ok;
};

TEST(FeedDecode, AcceptsOrRefusesTheWholeDocument)
{
    const DecodeCase cases[] = {
        {"smallest document", oneVersion(R"("version":"1.0","build":1)"), true},
        {"empty apps", R"({"apps":[]})", true},
        {"empty versions", R"({"apps":[{"id":"x","versions":[]}]})", true},
        {"extra members ignored",
         R"({"x":1,"apps":[{"id":"x","y":[],"versions":[{"version":"1","build":1,"z":{}}]}]})", true},
        {"null notes", oneVersion(R"("version":"1","build":1,"notes":null,"notes_en":null)"), true},
        {"not JSON", "<html>", false},
        {"trailing garbage", R"({"apps":[]} x)", false},
        {"top level array", R"([{"apps":[]}])", false},
        {"missing apps", R"({"app":[]})", false},
        {"apps is an object", R"({"apps":{}})", false},
        {"member names are exact", R"({"Apps":[]})", false},
        {"missing id", R"({"apps":[{"versions":[]}]})", false},
        {"id not a string", R"({"apps":[{"id":7,"versions":[]}]})", false},
        {"null id", R"({"apps":[{"id":null,"versions":[]}]})", false},
        {"missing versions", R"({"apps":[{"id":"x"}]})", false},
        {"missing version", oneVersion(R"("build":1)"), false},
        {"missing build", oneVersion(R"("version":"1")"), false},
        {"build as a string", oneVersion(R"("version":"1","build":"12")"), false},
        {"build with a fraction", oneVersion(R"("version":"1","build":12.5)"), false},
        {"build above 64 bits", oneVersion(R"("version":"1","build":9223372036854775808)"), false},
        {"build below 64 bits", oneVersion(R"("version":"1","build":-9223372036854775809)"), false},
        {"build far out of range", oneVersion(R"("version":"1","build":1e400)"), false},
        {"build true", oneVersion(R"("version":"1","build":true)"), false},
        {"notes not an array", oneVersion(R"("version":"1","build":1,"notes":"line")"), false},
        {"notes with a number", oneVersion(R"("version":"1","build":1,"notes":["a",2])"), false},
        {"notes_en with null element", oneVersion(R"("version":"1","build":1,"notes_en":[null])"), false},
        {"one bad entry spoils the rest",
         R"({"apps":[{"id":"a","versions":[{"version":"1","build":1}]},{"id":"b","versions":[{"version":"1","build":"2"}]}]})",
         false},
        {"invalid UTF-8 in a string", oneVersion("\"version\":\"\xC3\x28\",\"build\":1"), false},
        {"lone surrogate escape", oneVersion(R"("version":"\ud800","build":1)"), false},
        {"leading zero", oneVersion(R"("version":"1","build":012)"), false},
        {"bare fraction point", oneVersion(R"("version":"1","build":1.)"), false},
        {"deep nesting", "{\"apps\":[], \"x\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
         false},
    };
    for (const auto& c : cases) {
        const auto result = Feed::decode(c.json);
        EXPECT_EQ(std::holds_alternative<Feed>(result), c.ok) << c.name;
    }
}

TEST(FeedDecode, BuildIsReadExactly)
{
    const std::pair<QByteArray, qint64> cases[] = {
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9007199254740993", 9007199254740993LL}, // not representable as a double
        {"-42", -42},
        {"12.0", 12},
        {"1e2", 100},
        {"1.5E1", 15},
        {"-0", 0},
    };
    for (const auto& [text, expected] : cases) {
        const auto result = Feed::decode(oneVersion(R"("version":"1","build":)" + text));
        ASSERT_TRUE(std::holds_alternative<Feed>(result)) << text.constData();
        EXPECT_EQ(std::get<Feed>(result).apps[0].versions[0].build, expected) << text.constData();
    }
}

TEST(FeedDecode, KeepsTextsOrderAndAbsentVersusEmptyNotes)
{
    const QByteArray json = R"({"apps":[{"id":"b","versions":[]},{"id":"a\u0301","versions":[
        {"version":"2.0","build":9,"notes":["Sửa lỗi","Nhanh hơn"],"notes_en":[]},
        {"version":"1.0","build":3}]}]})";
    const auto result = Feed::decode(json);
    ASSERT_TRUE(std::holds_alternative<Feed>(result));
    const Feed feed = std::get<Feed>(result);
    ASSERT_EQ(feed.apps.size(), 2);
    EXPECT_EQ(feed.apps[1].id, QStringLiteral("a\u0301"));
    const Feed::Version expected0{QStringLiteral("2.0"), 9,
                                  QStringList{QStringLiteral("Sửa lỗi"), QStringLiteral("Nhanh hơn")},
                                  QStringList{}};
    EXPECT_EQ(feed.apps[1].versions[0], expected0);
    EXPECT_FALSE(feed.apps[1].versions[1].notes.has_value());
    EXPECT_FALSE(feed.apps[1].versions[1].notes_en.has_value());
}

TEST(FeedDecode, ErrorNamesWhereItFailed)
{
    auto error = std::get<FeedError>(Feed::decode(oneVersion(R"("version":"1","build":"12")")));
    EXPECT_EQ(error.kind, FeedError::Kind::structure);
    EXPECT_EQ(error.path, QStringLiteral("apps[0].versions[0].build"));
    EXPECT_TRUE(error.description().contains(error.path));

    error = std::get<FeedError>(Feed::decode("{\"apps\": ]"));
    EXPECT_EQ(error.kind, FeedError::Kind::syntax);
    EXPECT_EQ(error.offset, 9);

    // Cut off inside an escape: the offset still points into the document.
    error = std::get<FeedError>(Feed::decode("{\"apps\":\"\\"));
    EXPECT_EQ(error.offset, 10);
}

Feed::Version v(const char* version, qint64 build, std::optional<QStringList> notes = {},
                std::optional<QStringList> notesEn = {})
{
    return {QString::fromUtf8(version), build, std::move(notes), std::move(notesEn)};
}

struct SelectCase {
    const char* name;
    Feed feed;
    qint64 currentBuild;
    const char* language;
    Feed::Outcome outcome;
    std::optional<UpdateAvailable> available;
};

TEST(FeedSelect, FollowsEntryBuildAndNotesRules)
{
    using O = Feed::Outcome;
    const QStringList vi{QStringLiteral("Sửa lỗi")};
    const QStringList en{QStringLiteral("Fixes")};
    const auto app = [](const char* id, QList<Feed::Version> versions) {
        return Feed::App{QString::fromUtf8(id), std::move(versions)};
    };
    const SelectCase cases[] = {
        {"no apps", Feed{}, 1, "vi", O::noInformation, {}},
        {"other application only", Feed{{app("other", {v("9", 9)})}}, 1, "vi", O::noInformation, {}},
        {"entry without versions", Feed{{app("nomira", {})}}, 1, "vi", O::noInformation, {}},
        {"id differs in case", Feed{{app("Nomira", {v("9", 9)})}}, 1, "vi", O::noInformation, {}},
        {"first entry of a repeated id wins", Feed{{app("nomira", {v("2", 2)}), app("nomira", {v("9", 9)})}},
         1, "vi", O::newer, UpdateAvailable{QStringLiteral("2"), 2, {}}},
        {"highest build, unsorted list", Feed{{app("nomira", {v("a", 5), v("b", 9), v("c", 7)})}}, 1, "vi",
         O::newer, UpdateAvailable{QStringLiteral("b"), 9, {}}},
        {"tie: first listed wins", Feed{{app("nomira", {v("2.0", 9), v("2.0.1", 9)})}}, 1, "vi", O::newer,
         UpdateAvailable{QStringLiteral("2.0"), 9, {}}},
        {"equal build is up to date", Feed{{app("nomira", {v("9", 9)})}}, 9, "vi", O::upToDate, {}},
        {"running build ahead", Feed{{app("nomira", {v("9", 9)})}}, 10, "vi", O::upToDate, {}},
        {"one below is newer", Feed{{app("nomira", {v("9", 9)})}}, 8, "vi", O::newer,
         UpdateAvailable{QStringLiteral("9"), 9, {}}},
        {"build 0 vs feed 0", Feed{{app("nomira", {v("0", 0)})}}, 0, "vi", O::upToDate, {}},
        {"build 0 vs feed 1", Feed{{app("nomira", {v("1", 1)})}}, 0, "vi", O::newer,
         UpdateAvailable{QStringLiteral("1"), 1, {}}},
        {"negative builds compare signed", Feed{{app("nomira", {v("a", -5), v("b", -2)})}}, -3, "vi",
         O::newer, UpdateAvailable{QStringLiteral("b"), -2, {}}},
        {"English picks notes_en", Feed{{app("nomira", {v("9", 9, vi, en)})}}, 1, "en", O::newer,
         UpdateAvailable{QStringLiteral("9"), 9, en}},
        {"English falls back to notes", Feed{{app("nomira", {v("9", 9, vi)})}}, 1, "en", O::newer,
         UpdateAvailable{QStringLiteral("9"), 9, vi}},
        {"Vietnamese never shows notes_en", Feed{{app("nomira", {v("9", 9, {}, en)})}}, 1, "vi", O::newer,
         UpdateAvailable{QStringLiteral("9"), 9, {}}},
        {"Vietnamese picks notes", Feed{{app("nomira", {v("9", 9, vi, en)})}}, 1, "vi", O::newer,
         UpdateAvailable{QStringLiteral("9"), 9, vi}},
        {"empty notes_en is present", Feed{{app("nomira", {v("9", 9, vi, QStringList{})})}}, 1, "en",
         O::newer, UpdateAvailable{QStringLiteral("9"), 9, {}}},
    };
    for (const auto& c : cases) {
        const auto selection =
            c.feed.select(QStringLiteral("nomira"), c.currentBuild, QString::fromLatin1(c.language));
        EXPECT_EQ(selection.outcome, c.outcome) << c.name;
        EXPECT_EQ(selection.available, c.available) << c.name;
    }
}

TEST(FeedSelect, IdsCompareByCanonicalEquivalence)
{
    const Feed feed{{Feed::App{QStringLiteral("cafe\u0301"), {v("9", 9)}}}};
    EXPECT_EQ(feed.select(QStringLiteral("caf\u00e9"), 1, QStringLiteral("vi")).outcome,
              Feed::Outcome::newer);
}

} // namespace
