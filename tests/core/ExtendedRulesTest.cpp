// SPDX-License-Identifier: GPL-3.0-or-later
// Regular expressions, the scope of find, the extension, edits at a position and the
// numbering step: the rules beyond the plain ones, each off by default.
#include "CoreTestSupport.h"

#include "core/NameBuilder.h"
#include "language/Lang.h"

#include <functional>

using namespace CoreTest;

namespace
{

#define DECOMPOSED_VIET "Vie\u0323\u0302t" // "Việt", decomposed
#define Q_TILDE "q\u0303"                  // one character that has no composed form
#define FLAG_VN "\U0001F1FB\U0001F1F3"     // two code points, one character

std::function<void(RenameRules&)> regex(const char* find, const char* replace, bool matchCase = false)
{
    return [=](RenameRules& r) {
        r.useRegex = true;
        r.find = QString::fromUtf8(find);
        r.replace = QString::fromUtf8(replace);
        r.matchCase = matchCase;
    };
}

TextPosition at(qint64 offset)
{
    return offset < 0 ? TextPosition{-offset, true} : TextPosition{offset, false};
}
const TextPosition atEnd{0, true};

std::function<void(RenameRules&)> insert(const char* text, TextPosition where)
{
    return [=](RenameRules& r) {
        r.insertText = QString::fromUtf8(text);
        r.insertAt = where;
    };
}

std::function<void(RenameRules&)> remove(qint64 count, TextPosition where)
{
    return [=](RenameRules& r) {
        r.deleteCount = count;
        r.deleteAt = where;
    };
}

const NameCase kCases[] = {
    // Regular expressions
    {"groups are reordered", {"IMG_0001.JPG"}, regex("(\\w+?)_(\\d+)", "$2-$1"), {"0001-IMG.JPG"}},
    {"anchors hold at the ends of the name, not of the file name",
     {"IMG_IMG.jpg", "a1b22.jpg"},
     regex("^img|\\d+$", "#"),
     {"#_IMG.jpg", "a1b#.jpg"}},
    {"every match is replaced", {"aXaXa.txt"}, regex("a", "b"), {"bXbXb.txt"}},
    {"case is ignored for Vietnamese letters, stroked d included",
     {"ĐÀ LẠT đà lạt.jpg"},
     regex("đà\\s+lạt", "X"),
     {"X X.jpg"}},
    {"match case keeps Đ and đ apart", {"Đđ.jpg"}, regex("đ", "d", true), {"Đd.jpg"}},
    {"a composed pattern finds a decomposed name",
     {DECOMPOSED_NGUYEN " An.jpg"},
     regex("nguyễn (\\w+)", "$1 Nguyen"),
     {"An Nguyen.jpg"}},
    {"a decomposed pattern finds a composed name", {"Nguyễn.jpg"}, regex(DECOMPOSED_NGUYEN, "N"), {"N.jpg"}},
    {"replacement: $$, missing groups, ${…} and a lone $",
     {"ab.txt"},
     regex("(a)(b)", "[$$|$5|${1}|$1$2|$0|$x|$10|$]"),
     {"[$||${1}|ab|ab|$x|a0|$].txt"}},
    {"an optional group that took no part gives nothing", {"ac.txt"}, regex("a(b)?c", "<$1>"), {"<>.txt"}},
    {"a pattern that matches nothing at all as ICU's replaceAll does",
     {"abc.txt", "x.txt"},
     regex("x*", "-"),
     {"-a-b-c-.txt", "--.txt"}},
    {"dot matches any character of the name but not the extension", {"ab.txt"}, regex(".", "x"), {"xx.txt"}},
    {"a plain find takes regex characters literally",
     {"a.b(c).txt"},
     [](RenameRules& r) {
         r.find = QStringLiteral("(c)");
         r.replace = QStringLiteral("$1");
     },
     {"a.b$1.txt"}},

    // Scope of find and replace
    {"the extension alone",
     {"a.JPEG", "jpeg.jpeg", "README"},
     [](RenameRules& r) {
         regex("jpe?g", "jpg")(r);
         r.findScope = FindScope::extension;
     },
     {"a.jpg", "jpeg.jpg", "README"}},
    {"the name alone is the default",
     {"txt.txt"},
     [](RenameRules& r) {
         r.find = QStringLiteral("txt");
         r.replace = QStringLiteral("md");
     },
     {"md.txt"}},
    {"name and extension",
     {"txt.txt"},
     [](RenameRules& r) {
         r.find = QStringLiteral("txt");
         r.replace = QStringLiteral("md");
         r.findScope = FindScope::both;
     },
     {"md.md"}},
    {"the whole name is split again where its last dot now is",
     {"a b.txt", "photo.jpg"},
     [](RenameRules& r) {
         regex("\\.(\\w+)$", "_$1")(r);
         r.findScope = FindScope::both;
         r.caseStyle = CaseStyle::upper; // the extension is no more: all of it is name
     },
     {"A B_TXT", "PHOTO_JPG"}},

    // The extension
    {"a new extension, with or without its dot",
     {"a.jpg", "b", "c.tar.gz"},
     [](RenameRules& r) { r.newExtension = QStringLiteral(".png"); },
     {"a.png", "b.png", "c.tar.png"}},
    {"lower-casing follows the new extension",
     {"a.jpg"},
     [](RenameRules& r) {
         r.newExtension = QStringLiteral("PNG");
         r.lowercaseExtension = true;
     },
     {"a.png"}},
    {"removing the extension",
     {"a.jpg", "b.tar.gz", "c"},
     [](RenameRules& r) { r.removeExtension = true; },
     {"a", "b.tar", "c"}},

    // Position edits, counting user-perceived characters of the name
    {"insert at the start", {"abc.jpg"}, insert("X", at(0)), {"Xabc.jpg"}},
    {"insert after two characters", {"abc.jpg"}, insert("X", at(2)), {"abXc.jpg"}},
    {"insert one from the end", {"abc.jpg"}, insert("X", at(-1)), {"abXc.jpg"}},
    {"insert at the end", {"abc.jpg"}, insert("X", atEnd), {"abcX.jpg"}},
    {"insert beyond either end clamps", {"abc.jpg", "def"}, insert("X", at(99)), {"abcX.jpg", "defX"}},
    {"insert before the start clamps", {"abc.jpg"}, insert("X", at(-99)), {"Xabc.jpg"}},
    {"insert counts a decomposed letter as one", {DECOMPOSED_VIET ".jpg"}, insert("X", at(3)), {"ViệXt.jpg"}},
    {"insert never splits a letter without a composed form",
     {"a" Q_TILDE "b.jpg"},
     insert("X", at(2)),
     {"a" Q_TILDE "Xb.jpg"}},
    {"delete from the start", {"abc.jpg"}, remove(1, at(0)), {"bc.jpg"}},
    {"delete from the end", {"abcd.jpg"}, remove(2, at(-2)), {"ab.jpg"}},
    {"delete past the end clamps", {"abc.jpg"}, remove(99, at(1)), {"a.jpg"}},
    {"delete at the end deletes nothing", {"abc.jpg"}, remove(2, atEnd), {"abc.jpg"}},
    {"delete beyond the end deletes nothing", {"abc.jpg"}, remove(2, at(9)), {"abc.jpg"}},
    {"delete from before the start clamps to the start", {"abc.jpg"}, remove(1, at(-99)), {"bc.jpg"}},
    {"delete a zero or negative count deletes nothing",
     {"abc.jpg"},
     [](RenameRules& r) { r.deleteCount = -3; },
     {"abc.jpg"}},
    {"delete takes a whole character",
     {"a" FLAG_VN "b.jpg", DECOMPOSED_VIET ".jpg"},
     remove(1, at(1)),
     {"ab.jpg", "Vệt.jpg"}},
    {"delete, then insert at the same place",
     {"abc.jpg"},
     [](RenameRules& r) {
         remove(1, at(0))(r);
         insert("X", at(0))(r);
     },
     {"Xbc.jpg"}},

    // Numbering
    {"a step between numbers",
     {"a", "b", "c"},
     [](RenameRules& r) {
         r.numbering = true;
         r.numberStart = 10;
         r.numberStep = 5;
     },
     {"a 10", "b 15", "c 20"}},
    {"a negative step counts down",
     {"a", "b", "c"},
     [](RenameRules& r) {
         r.numbering = true;
         r.numberStart = 1;
         r.numberStep = -1;
     },
     {"a 01", "b 00", "c -1"}},
    {"each folder counts from the start",
     {"a.jpg", "sub/b.jpg", "c.jpg", "sub/d.jpg", "e.jpg"},
     [](RenameRules& r) {
         r.numbering = true;
         r.numberPerFolder = true;
         r.numberStep = 10;
     },
     {"a 01.jpg", "b 01.jpg", "c 11.jpg", "d 11.jpg", "e 21.jpg"}},
    {"without per folder the list counts as one",
     {"a.jpg", "sub/b.jpg", "c.jpg"},
     [](RenameRules& r) { r.numbering = true; },
     {"a 01.jpg", "b 02.jpg", "c 03.jpg"}},

    // The order the rules apply in
    {"find, then position, then number, then prefix, then case, then extension",
     {"abc.JPG"},
     [](RenameRules& r) {
         r.find = QStringLiteral("a");
         r.replace = QStringLiteral("bb");
         remove(1, at(0))(r);
         insert("-", atEnd)(r);
         r.numbering = true;
         r.prefix = QStringLiteral("P ");
         r.caseStyle = CaseStyle::lower;
         r.spaces = SpaceStyle::underscore;
         r.newExtension = QStringLiteral("Png");
         r.lowercaseExtension = true;
     },
     {"p_bbc-_01.png"}},
    {"position edits work on the date text",
     {"a.jpg"},
     [](RenameRules& r) {
         r.useDateName = true;
         r.dateFormat = QStringLiteral("yyyy-MM-dd");
         remove(6, at(0))(r);
     },
     {"5-01.jpg"}},
};

class ExtendedRuleCases : public NameCases
{
};

TEST_P(ExtendedRuleCases, BuildsNewNames)
{
    expectNames(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, ExtendedRuleCases, ::testing::ValuesIn(kCases));

TEST(ExtendedRules, NewNamesStillMeetEveryCheck)
{
    Folder folder;
    struct Row {
        const char* what;
        std::function<void(RenameRules&)> rules;
        const char* problem;
    } rows[] = {
        {"a regex that empties the name", regex(".*", ""), "empty"},
        {"a regex that writes a slash", regex("b", "/"), "forbidden"},
        {"an insertion that writes a colon", insert(":", at(1)), "forbidden"},
        {"a deletion of the whole name", remove(9, at(0)), "empty"},
        {"the same new extension for the same name",
         [](RenameRules& r) { r.newExtension = QStringLiteral("txt"); }, "duplicate"},
    };
    for (const Row& row : rows) {
        RenameRules rules;
        row.rules(rules);
        const RenamePlan plan = RenameEngine::plan(folder.files(list({"ab.jpg", "ab.png"})), rules);
        EXPECT_EQ(problems(plan), QStringList(2, QString::fromUtf8(row.problem))) << row.what;
        EXPECT_FALSE(plan.canApply()) << row.what;
    }
}

TEST(ExtendedRules, InvalidPatternsAreProblemsOfTheRules)
{
    using Kind = Regex::ErrorKind;
    struct Row {
        const char* pattern;
        Kind kind;
        qsizetype position;
    } rows[] = {
        {"(abc", Kind::parenthesis, 4},  {"abc)", Kind::parenthesis, 4}, {"[abc", Kind::set, 4},
        {"a{2,1}", Kind::repetition, 6}, {"[z-a]", Kind::range, 4},      {"\\p{Nope}", Kind::escape, 8},
        {"đ(", Kind::parenthesis, 2},    {"*", Kind::syntax, 1},
    };
    for (const Row& row : rows) {
        RenameRules rules;
        regex(row.pattern, "")(rules);
        const std::optional<RenameEngine::RulesProblem> problem = RenameEngine::checkRules(rules);
        ASSERT_TRUE(problem) << row.pattern;
        EXPECT_EQ(problem->reason, row.kind) << row.pattern;
        EXPECT_EQ(problem->position, row.position) << row.pattern;
        EXPECT_TRUE(RenameEngine::text(*problem).contains(QString::number(row.position))) << row.pattern;

        // The same text as a plain find is no problem at all.
        rules.useRegex = false;
        EXPECT_FALSE(RenameEngine::checkRules(rules)) << row.pattern;
    }

    RenameRules rules;
    regex("(", "x")(rules);
    rules.prefix = QStringLiteral("p"); // every name would change
    Folder folder;
    const RenamePlan plan = RenameEngine::plan(folder.files(list({"a.jpg", "b.jpg"})), rules);
    EXPECT_EQ(newNames(plan), list({"pa.jpg", "pb.jpg"}));
    EXPECT_EQ(problems(plan), QStringList(2, QStringLiteral("invalidRules")));
    EXPECT_FALSE(plan.canApply());

    RenameRules valid;
    regex("a+", "b")(valid);
    EXPECT_FALSE(RenameEngine::checkRules(valid));
    EXPECT_FALSE(RenameEngine::checkRules(RenameRules()));
}

TEST(ExtendedRules, NumberStepNeverOverflows)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    EXPECT_EQ(NameBuilder::numberText(max, 2, 1, max), QLatin1String("27670116110564327421"));
    EXPECT_EQ(NameBuilder::numberText(0, max, 1, -max),
              QLatin1String("-85070591730234615847396907784232501249"));
    EXPECT_EQ(NameBuilder::numberText(5, 3, 3, 0), QLatin1String("005"));
}

} // namespace
