// SPDX-License-Identifier: GPL-3.0-or-later
#include "CoreTestSupport.h"

#include "core/NameBuilder.h"

#include <functional>
#include <limits>

using namespace CoreTest;

namespace
{

// Checks the file names that rename rules produce. Each row of the table holds input names, a
// function that edits a default RenameRules and the names expected back, and a parameterised test
// hands the rows to expectNames. The tests after it go where a table of names does not reach:
// number text at the limits of 64-bit integers, plans made from extreme rules, names taken from
// dates, and a list long enough to be split over threads. The date tests share a fixture that
// fixes the time zone before local times are built.
const NameCase kCases[] = {
    {"default rules keep clean names",
     {"IMG_0001.JPG", "notes", "archive.tar.gz"},
     [](RenameRules&) {},
     {"IMG_0001.JPG", "notes", "archive.tar.gz"}},
    {"default rules trim a space before the dot",
     {"photo .jpg", "\tmemo\t.txt"},
     [](RenameRules&) {},
     {"photo.jpg", "memo.txt"}},
    {"trimming takes no-break spaces but keeps line breaks",
     {"a\u00A0.jpg", "b\n.jpg"},
     [](RenameRules&) {},
     {"a.jpg", "b\n.jpg"}},
    {"worked example, numbering after",
     {"beach.JPG", "cat 01.png", "notes"},
     [](RenameRules& r) { r.numbering = true; },
     {"beach 01.JPG", "cat 01 02.png", "notes 03"}},
    {"worked example, spaces to underscores",
     {"beach.JPG", "cat 01.png", "notes"},
     [](RenameRules& r) {
         r.numbering = true;
         // Only the space style differs from the case above. The separator is still a space when
         // the parts are joined, so "cat 01" plus " 02" becomes "cat_01_02": the old space and the
         // new one are converted alike.
         r.spaces = SpaceStyle::underscore;
     },
     {"beach_01.JPG", "cat_01_02.png", "notes_03"}},
    {"worked example, number replaces the name",
     {"beach.JPG", "cat 01.png", "notes"},
     [](RenameRules& r) {
         r.numbering = true;
         r.numberPosition = NumberPosition::replace;
         r.prefix = QStringLiteral("IMG_");
         // The second file gets 7 + 1 = 8, padded to the default width of two. No separator
         // appears between the prefix and the number, hence "IMG_08" and not "IMG_ 08".
         r.numberStart = 7;
     },
     {"IMG_07.JPG", "IMG_08.png", "IMG_09"}},
    {"number before the name",
     {"a.jpg", "b.jpg"},
     [](RenameRules& r) {
         r.numbering = true;
         r.numberPosition = NumberPosition::before;
         // The separator always lies between number and name, so here it follows the number.
         r.numberSeparator = QStringLiteral("_");
     },
     {"01_a.jpg", "02_b.jpg"}},
    {"number alone when replacing without prefix or suffix",
     {"x.jpg", "y"},
     [](RenameRules& r) {
         r.numbering = true;
         r.numberPosition = NumberPosition::replace;
     },
     {"01.jpg", "02"}},
    {"numbering counts files whose name would not change",
     {"a 01.jpg", "b 02.jpg", "c.jpg"},
     [](RenameRules& r) {
         r.numbering = true;
         r.numberSeparator = QString();
         r.numberPosition = NumberPosition::replace;
         r.prefix = QStringLiteral("b 0");
         // Prefix "b 0" and one digit give "b 01", "b 02" and "b 03". The second file already has
         // its new name but still uses up number 2; if it were skipped, the third file would get
         // "b 02" as well.
         r.numberDigits = 1;
     },
     {"b 01.jpg", "b 02.jpg", "b 03.jpg"}},
    {"start zero with two digits",
     {"a", "b"},
     [](RenameRules& r) {
         r.numbering = true;
         // Zero is a real start value, not a sign for "unset", so the first file gets "00".
         r.numberStart = 0;
         r.numberPosition = NumberPosition::replace;
     },
     {"00", "01"}},
    {"width two does not cut the number one hundred",
     {"a", "b"},
     [](RenameRules& r) {
         r.numbering = true;
         // The width is a minimum: 99 + 1 needs three digits and keeps them all.
         r.numberStart = 99;
         r.numberPosition = NumberPosition::replace;
     },
     {"99", "100"}},
    {"dash spaces reach the separator",
     {"name.jpg"},
     [](RenameRules& r) {
         r.numbering = true;
         // The separator is left at its default space, which turns into a dash only because spaces
         // are converted after the number has been joined on.
         r.spaces = SpaceStyle::dash;
     },
     {"name-01.jpg"}},
    {"find ignores letter case by default",
     {"IMG_0001.JPG", "img_0002.jpg"},
     [](RenameRules& r) {
         r.find = QStringLiteral("img_");
         // The replacement goes in as typed, whatever the letter case of the text it replaces.
         r.replace = QStringLiteral("Photo ");
     },
     {"Photo 0001.JPG", "Photo 0002.jpg"}},
    {"find respects letter case on request",
     {"IMG_0001.JPG", "img_0002.jpg"},
     [](RenameRules& r) {
         r.find = QStringLiteral("img_");
         r.replace = QStringLiteral("P");
         r.matchCase = true;
     },
     {"IMG_0001.JPG", "P0002.jpg"}},
    {"find replaces every occurrence without overlaps and never the extension",
     {"aaa.aa"},
     [](RenameRules& r) {
         // The search takes "aa" from the left of "aaa", writes "b" and goes on behind the match,
         // where a single "a" is left: "ba". The extension "aa" would match too, but is not
         // searched.
         r.find = QStringLiteral("aa");
         r.replace = QStringLiteral("b");
     },
     {"ba.aa"}},
    {"find ignores case of Vietnamese letters but not accents",
     {"ĐÀ LẠT đà lạt da lat.jpg"},
     [](RenameRules& r) {
         r.find = QStringLiteral("đà lạt");
         r.replace = QStringLiteral("X");
     },
     {"X X da lat.jpg"}},
    {"find matches a decomposed name and a decomposed find",
     {DECOMPOSED_NGUYEN " An.jpg"},
     [](RenameRules& r) {
         // This text is only half decomposed, an ê followed by a combining tilde, while the name
         // is stored in another form. They match only if both are brought to one form before the
         // search.
         r.find = QStringLiteral("nguy\u00EA\u0303n");
         r.replace = QStringLiteral("Tran");
     },
     {"Tran An.jpg"}},
    {"find touches neither prefix nor suffix",
     {"cat.jpg"},
     [](RenameRules& r) {
         r.find = QStringLiteral("cat");
         r.replace = QStringLiteral("dog");
         r.prefix = QStringLiteral("cat-");
         // The search runs on the old name alone: "cat" becomes "dog", and then "cat-" and "-cat"
         // are put around it. Searching after the join would give "dog-dog-dog".
         r.suffix = QStringLiteral("-cat");
     },
     {"cat-dog-cat.jpg"}},
    {"upper case leaves the extension alone",
     {"photo.jpg", "straße.png"},
     [](RenameRules& r) { r.caseStyle = CaseStyle::upper; },
     {"PHOTO.jpg", "STRASSE.png"}},
    {"lower case covers prefix and number, extension lowered on request",
     {"IMG.JPG"},
     [](RenameRules& r) {
         r.caseStyle = CaseStyle::lower;
         r.prefix = QStringLiteral("A_");
         // The case style reaches the prefix, "A_" to "a_", but not the extension; without this
         // flag the result would be "a_img.JPG".
         r.lowercaseExtension = true;
     },
     {"a_img.jpg"}},
    {"title case per word in Vietnamese",
     {"ảNH đẹp ĐÀ lạt.JPG", "trip 2024.jpg"},
     [](RenameRules& r) { r.caseStyle = CaseStyle::title; },
     {"Ảnh Đẹp Đà Lạt.JPG", "Trip 2024.jpg"}},
    {"accent removal, composed and decomposed",
     {"Nguyễn Thị Ánh.jpg", DECOMPOSED_NGUYEN, "ĐƯỜNG PHỐ", "đ", "Đ", "plain text"},
     [](RenameRules& r) { r.removeAccents = true; },
     {"Nguyen Thi Anh.jpg", "Nguyen", "DUONG PHO", "d", "D", "plain text"}},
    {"accents go after the case step",
     {"đường"},
     [](RenameRules& r) {
         r.caseStyle = CaseStyle::upper;
         // Đ has no canonical decomposition, so dropping combining marks is not enough: it needs a
         // mapping of its own to become D.
         r.removeAccents = true;
     },
     {"DUONG"}},
    {"a space prefix is trimmed when spaces are kept",
     {"a.jpg"},
     [](RenameRules& r) { r.prefix = QStringLiteral(" "); },
     {"a.jpg"}},
    {"a space prefix becomes an underscore first",
     {"a.jpg"},
     [](RenameRules& r) {
         r.prefix = QStringLiteral(" ");
         // Converting comes before trimming. The other way round, the prefix would be trimmed away
         // and the result would be "a.jpg".
         r.spaces = SpaceStyle::underscore;
     },
     {"_a.jpg"}},
    {"only U+0020 turns into a dash",
     {"a b\u00A0c\td.txt"},
     [](RenameRules& r) { r.spaces = SpaceStyle::dash; },
     {"a-b\u00A0c\td.txt"}},
    {"a name emptied by find keeps its extension",
     {"photo.jpg", "photo"},
     [](RenameRules& r) { r.find = QStringLiteral("photo"); },
     {".jpg", ""}},
    {"decomposed names come out composed", {DECOMPOSED_NGUYEN ".jpg"}, [](RenameRules&) {}, {"Nguyễn.jpg"}},
};

class NameBuilderCases : public NameCases
{
};

TEST_P(NameBuilderCases, BuildsNewNames)
{
    expectNames(GetParam());
}

// Each row becomes a test of its own, so a failing row does not stop the others.
INSTANTIATE_TEST_SUITE_P(Table, NameBuilderCases, ::testing::ValuesIn(kCases));

TEST(NameBuilder, NumberTextPadsClampsAndNeverOverflows)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    struct Row {
        // The number shown is start + position, and digits is the least width, held between 1 and
        // 12. The sum may lie outside qint64, as max + 1 does, which is why the expected values
        // are texts.
        qint64 start, position, digits;
        const char* expected;
    } rows[] = {
        {1, 0, 2, "01"},
        {1, 0, 0, "1"}, // below the range gives one digit
        {1, 0, -50, "1"},
        {1, 0, 13, "000000000001"}, // above it gives twelve
        {1, 0, max, "000000000001"},
        {1, 0, min, "1"},
        {-5, 0, 3, "-05"}, // the sign counts towards the width
        {-1, 1, 2, "00"},
        {-1, 2, 2, "01"},
        {max, 0, 2, "9223372036854775807"},
        {max, 1, 2, "9223372036854775808"},
        {max, 20000, 1, "9223372036854795807"},
        {min, 0, 2, "-9223372036854775808"},
        {min, 1, 2, "-9223372036854775807"},
        {min, max, 2, "-1"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(NameBuilder::numberText(r.start, r.position, r.digits), QLatin1String(r.expected))
            << r.start << " + " << r.position << " width " << r.digits;
}

TEST(NameBuilder, ExtremeRulesStillGiveAPlan)
{
    Folder folder;
    RenameRules rules;
    rules.numbering = true;
    rules.numberStart = std::numeric_limits<qint64>::max();
    // A width this small counts as one digit, and the second file's number, max + 1, must still
    // come out in full.
    rules.numberDigits = std::numeric_limits<qint64>::min();
    rules.dateFormat = QStringLiteral("'unclosed");
    rules.useDateName = true;
    rules.find = QString(QChar(0xD800)); // a lone surrogate
    const RenamePlan plan = RenameEngine::plan(folder.files(list({"a.jpg", "b.jpg"})), rules);
    // The next check reads items[1], so a plan of another size has to end the test here.
    ASSERT_EQ(plan.items.size(), 2u);
    EXPECT_TRUE(plan.items[1].newName.contains(QLatin1String("9223372036854775808")));
}

class DateNames : public ::testing::Test
{
protected:
    void SetUp() override { useFixedTimeZone(); }
    Folder folder;
};

TEST_F(DateNames, FormatsInTheCurrentZoneAndFindWorksOnTheDateText)
{
    // The 250 milliseconds have no place in the default pattern and must not show in the name.
    const QDateTime taken(QDate(2026, 11, 20), QTime(8, 30, 15, 250));
    // The same instant written in UTC: the name must still be local time.
    std::vector<RenameFile> files{folder.file(QStringLiteral("IMG_1.JPG"), taken.toUTC())};
    RenameRules rules;
    rules.useDateName = true;
    EXPECT_EQ(newNames(RenameEngine::plan(files, rules)), list({"2026-11-20 08.30.15.JPG"}));

    // With an empty replacement the dashes of the date go, while its dots and its space stay.
    rules.find = QStringLiteral("-");
    EXPECT_EQ(newNames(RenameEngine::plan(files, rules)), list({"20261120 08.30.15.JPG"}));

    rules.find.clear();
    // The text in quotes is copied literally. EEE stands for the short weekday here;
    // QDateTime::toString would want ddd for it.
    rules.dateFormat = QStringLiteral("d MMM yyyy, EEE 'lúc' HH:mm");
    EXPECT_EQ(newNames(RenameEngine::plan(files, rules)), list({"20 Nov 2026, Fri lúc 08:30.JPG"}));
}

TEST_F(DateNames, EmptyPatternFallsBackToTheDayAndCollides)
{
    std::vector<RenameFile> files{
        folder.file(QStringLiteral("a.jpg"), QDateTime(QDate(2024, 3, 1), QTime(9, 0))),
        folder.file(QStringLiteral("b.jpg"), QDateTime(QDate(2024, 3, 1), QTime(18, 0)))};
    RenameRules rules;
    rules.useDateName = true;
    // Both files fall on one day and share an extension, so the day alone gives them one name, and
    // each of the two counts as a problem.
    rules.dateFormat = QString();
    const RenamePlan plan = RenameEngine::plan(files, rules);
    EXPECT_EQ(newNames(plan), list({"2024-03-01.jpg", "2024-03-01.jpg"}));
    EXPECT_EQ(plan.problemCount(), 2);

    rules.dateFormat = QStringLiteral("  "); // only spaces: used as it stands, then trimmed away
    EXPECT_EQ(newNames(RenameEngine::plan(files, rules)), list({".jpg", ".jpg"}));
}

TEST_F(DateNames, LargeListsGiveTheSameNamesAsSmallOnes)
{
    // Long lists are built on several threads; every slice must number and date its
    // files exactly as one thread would.
    std::vector<RenameFile> files;
    // Files lie one second apart, so no two share a date text and the plan has no duplicates.
    for (int i = 0; i < 5000; ++i)
        files.push_back(folder.file(QStringLiteral("f%1.jpg").arg(i),
                                    QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(i)));
    RenameRules rules;
    rules.useDateName = true;
    rules.numbering = true;
    rules.numberDigits = 4;
    rules.caseStyle = CaseStyle::title;
    const RenamePlan plan = RenameEngine::plan(files, rules);
    ASSERT_EQ(plan.items.size(), files.size());
    // The samples are both ends and the two files on either side of the middle, where an even
    // split would have a border.
    for (int i : {0, 1, 2499, 2500, 4999}) {
        const QString date = QDateTime(QDate(2024, 1, 1), QTime(0, 0))
                                 .addSecs(i)
                                 .toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
        // Numbering starts at 1, so file i has number i + 1: file 2499 ends in " 2500".
        EXPECT_EQ(plan.items[size_t(i)].newName,
                  date + QStringLiteral(" %1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
        EXPECT_EQ(plan.items[size_t(i)].file, files[size_t(i)]);
    }
    EXPECT_EQ(plan.problemCount(), 0);
}

} // namespace
