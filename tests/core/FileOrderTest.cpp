// SPDX-License-Identifier: GPL-3.0-or-later
#include "CoreTestSupport.h"

#include "platform/Collator.h"

using namespace CoreTest;
using namespace Qt::StringLiterals;

namespace
{

QStringList sortedNames(const std::vector<RenameFile>& files, SortOrder order)
{
    return lastComponents(RenameEngine::sorted(files, order));
}

TEST(FileOrder, EmptyAndSingleListsForEveryOrder)
{
    Folder folder;
    for (SortOrder order : Option<SortOrder>::allCases) {
        EXPECT_TRUE(RenameEngine::sorted({}, order).empty());
        EXPECT_EQ(sortedNames(folder.files({u"only.jpg"_s}), order), QStringList{u"only.jpg"_s});
    }
}

TEST(FileOrder, AddedKeepsTheListAsItIs)
{
    Folder folder;
    const std::vector<RenameFile> files = folder.files({u"b.jpg"_s, u"a.jpg"_s, u"B.jpg"_s});
    EXPECT_EQ(RenameEngine::sorted(files, SortOrder::added), files);
}

TEST(FileOrder, NameOrderIgnoresCaseAndReadsDigitRunsAsNumbers)
{
    Folder folder;
    struct Row {
        QStringList input, expected;
    } rows[] = {
        {{u"img10.jpg"_s, u"IMG2.jpg"_s, u"img1.jpg"_s}, {u"img1.jpg"_s, u"IMG2.jpg"_s, u"img10.jpg"_s}},
        {{u"banana.jpg"_s, u"Apple.jpg"_s}, {u"Apple.jpg"_s, u"banana.jpg"_s}},
        {{u"a.png"_s, u"a.jpg"_s}, {u"a.jpg"_s, u"a.png"_s}}, // whole names, extension included
        // Names the comparison finds equal keep the order they were added in.
        {{u"img1.jpg"_s, u"IMG1.jpg"_s, u"img01.jpg"_s, u"img0.jpg"_s},
         {u"img0.jpg"_s, u"img1.jpg"_s, u"IMG1.jpg"_s, u"img01.jpg"_s}},
        {{u"IMG1.jpg"_s, u"img01.jpg"_s, u"img1.jpg"_s}, {u"IMG1.jpg"_s, u"img01.jpg"_s, u"img1.jpg"_s}},
    };
    for (const Row& row : rows) {
        const std::vector<RenameFile> files = folder.files(row.input);
        EXPECT_EQ(sortedNames(files, SortOrder::name), row.expected);
        EXPECT_EQ(lastComponents(files), row.input); // the input is left alone
    }
}

TEST(FileOrder, NameOrderOfALongListMatchesTheCollator)
{
    // Long lists take their sort keys on several threads and merge two sorted halves;
    // the result must be the one stable order the comparison defines.
    Folder folder;
    QStringList names;
    for (int i = 0; i < 12000; ++i) {
        const int n = (i * 7919) % 4000;
        names << (i % 3 == 0 ? u"IMG_%1.JPG"_s : i % 3 == 1 ? u"img_%1.jpg"_s : u"Ảnh %1.jpg"_s).arg(n);
    }
    const std::vector<RenameFile> files = folder.files(names);
    std::vector<qsizetype> expected(files.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = qsizetype(i);
    NameCollator collator(NameCollator::userLocaleName());
    std::stable_sort(expected.begin(), expected.end(),
                     [&](qsizetype a, qsizetype b) { return collator.compare(names[a], names[b]) < 0; });
    const std::vector<RenameFile> got = RenameEngine::sorted(files, SortOrder::name);
    ASSERT_EQ(got.size(), files.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], files[size_t(expected[i])]) << i;
}

TEST(FileOrder, DateOrderIsOldestFirstThenPlainNameOrder)
{
    Folder folder;
    const QDateTime early(QDate(2023, 1, 1), QTime(8, 0));
    const QDateTime late = early.addMSecs(1); // sub-second dates still order
    auto file = [&](const QString& name, const QDateTime& date) { return folder.file(name, date); };
    const std::vector<RenameFile> files{
        file(u"late.jpg"_s, late),    file(u"a.png"_s, early),        file(u"B.jpg"_s, early),
        file(u"a.jpg"_s, early),      file(u"10.jpg"_s, early),       file(u"9.jpg"_s, early),
        file(u"\u00E9.jpg"_s, early), file(u"e\u0301z.jpg"_s, early), file(u"f.jpg"_s, early),
    };
    // Same instant: "10" < "9" < "B" < "a" by scalar values; "a.png" and "a.jpg" share
    // the name "a" and keep their order; decomposed "éz" sorts as composed, after "f".
    EXPECT_EQ(sortedNames(files, SortOrder::date),
              (QStringList{u"10.jpg"_s, u"9.jpg"_s, u"B.jpg"_s, u"a.png"_s, u"a.jpg"_s, u"f.jpg"_s,
                           u"\u00E9.jpg"_s, u"e\u0301z.jpg"_s, u"late.jpg"_s}));
}

TEST(FileOrder, DateOrderComparesInstantsNotWallClocks)
{
    Folder folder;
    const QDateTime utc(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    // Written in another zone, this one is an hour earlier although its clock reads later.
    const QDateTime earlier = utc.addSecs(-3600).toOffsetFromUtc(5 * 3600);
    const std::vector<RenameFile> files{folder.file(u"utc.jpg"_s, utc),
                                        folder.file(u"offset.jpg"_s, earlier)};
    EXPECT_EQ(sortedNames(files, SortOrder::date), (QStringList{u"offset.jpg"_s, u"utc.jpg"_s}));
}

TEST(FileOrder, ListOrderedAgainFollowsItsCurrentDatesAndNames)
{
    // Ordering the same list again may reuse the work done for it, but a changed date,
    // or a file under another name, must give the order of the list as it is now.
    Folder folder;
    const QDateTime noon(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    std::vector<RenameFile> files{folder.file(u"a.jpg"_s, noon), folder.file(u"b.jpg"_s, noon.addSecs(60)),
                                  folder.file(u"c.jpg"_s, noon.addSecs(120))};
    EXPECT_EQ(sortedNames(files, SortOrder::date), (QStringList{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s}));
    EXPECT_EQ(sortedNames(files, SortOrder::name), (QStringList{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s}));

    files[0].date = noon.addSecs(600);
    EXPECT_EQ(sortedNames(files, SortOrder::date), (QStringList{u"b.jpg"_s, u"c.jpg"_s, u"a.jpg"_s}));
    files[1].url = folder.file(u"z.jpg"_s).url;
    EXPECT_EQ(sortedNames(files, SortOrder::name), (QStringList{u"a.jpg"_s, u"c.jpg"_s, u"z.jpg"_s}));
    // Same names, new date: the name order stands and carries the date of now.
    files[2].date = noon.addSecs(-60);
    EXPECT_EQ(RenameEngine::sorted(files, SortOrder::name)[1].date, noon.addSecs(-60));
    EXPECT_EQ(sortedNames(files, SortOrder::date), (QStringList{u"c.jpg"_s, u"z.jpg"_s, u"a.jpg"_s}));
}

} // namespace
