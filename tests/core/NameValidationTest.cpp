// SPDX-License-Identifier: GPL-3.0-or-later
#include "CoreTestSupport.h"
#include "TestSupport.h"

#include "core/NameValidation.h"
#include "core/RenameEngine.h"

#include "platform/FileOps.h"
#include "platform/FileQuery.h"
#include "platform/FileUrl.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <functional>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace CoreTest;
using namespace Qt::StringLiterals;

namespace
{

// Checks which problem, if any, each new name of a rename list is given, and in which order the
// problems win. Most tests put entries into a temporary folder, run NameValidation::check or
// RenameEngine::plan on a list of files, and compare the problems by position. Other tests run the
// same check with and without a PlanCache, since kept answers must equal fresh ones even after the
// disk has changed. File systems that ignore letter case or refuse more characters are imitated
// through hooks, which are set by guard objects and cleared when these go out of scope. The last
// test uses a real FAT volume where one can be mounted.
const QString kEmpty = QStringLiteral("empty");
const QString kForbidden = QStringLiteral("forbidden");
const QString kTooLong = QStringLiteral("tooLong");
const QString kDuplicate = QStringLiteral("duplicate");
const QString kTaken = QStringLiteral("taken");

// The first three lists run in parallel: entry i of renamed and of expected belongs to current[i].
// Entries of onDisk are independent of them, so a row can place a file that is not in the list.
struct Row {
    QString what;
    QStringList current;     // the list's files, relative to a fresh folder
    QStringList renamed;     // the new name of each
    QStringList expected;    // the problem of each, "" for none
    QStringList onDisk = {}; // made before checking: "name", "folder/" or "link->target"
};

QString ascii(int bytes)
{
    // The four bytes of ".jpg" are part of the count: ascii(255) is 251 letters and the extension.
    // The argument must be at least 4.
    return QString(bytes - 4, u'n') + QStringLiteral(".jpg");
}
// "ế" is three bytes in UTF-8 but one character.
QString vietnamese(int letters)
{
    // The limit of 255 bytes falls exactly on 85 letters, 85 * 3 = 255; with 86 the name has 258
    // bytes and is too long.
    return QStringLiteral("ế").repeated(letters);
}

// Some rows put A.txt and a.txt, or Dir and dir, side by side, so the temporary folder has to lie
// on a file system that tells letter case apart.
std::vector<Row> rows()
{
    // 300 bytes, well over the limit. It passes in the first row, where the file keeps its name,
    // and is too long in the row about the length, where it is new.
    const QString name300 = vietnamese(100);
    // Two rows rest on details of Unicode. U+212A, the Kelvin sign, lower-cases to a plain k, so
    // it collides with KEY.jpg although one name is pure ASCII and the other is not. The byte 0xff
    // is not valid UTF-8; NativePath::decode has to give it a text different from U+FFFD, or the
    // file with that byte and the file with the real U+FFFD would look like one.
    return {
        {u"unchanged names are never flagged, whatever they look like"_s,
         {u"a:b.jpg"_s, u".hidden"_s, name300},
         {u"a:b.jpg"_s, u".hidden"_s, name300},
         {u""_s, u""_s, u""_s}},
        {u"a change of normalisation only is no change"_s,
         {u"Nguyễn.jpg"_s},
         {QStringLiteral("Nguye\u0302\u0303n.jpg")},
         {u""_s}},
        {u"empty names and names beginning with a dot"_s,
         {u"photo.jpg"_s, u"photo"_s, u"x.txt"_s, u"y.txt"_s},
         {u".jpg"_s, u""_s, u".x"_s, u".y.txt"_s},
         {kEmpty, kEmpty, kEmpty, kEmpty}},
        {u"slash or colon anywhere, extension included"_s,
         {u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s},
         {u"a/b.jpg"_s, u"10:30.jpg"_s, u"c.j:pg"_s},
         {kForbidden, kForbidden, kForbidden}},
        {u"the UTF-8 length limit"_s,
         {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s},
         {ascii(255), ascii(256), vietnamese(85), vietnamese(86), name300},
         {u""_s, kTooLong, u""_s, kTooLong, kTooLong}},
        {u"a forbidden character wins over the length"_s,
         {u"a.jpg"_s},
         {QStringLiteral("/") + ascii(300)},
         {kForbidden}},
        {u"the same new name, ignoring case, in one folder"_s,
         {u"one.jpg"_s, u"two.jpg"_s},
         {u"A.jpg"_s, u"a.jpg"_s},
         {kDuplicate, kDuplicate}},
        {u"canonically equal new names collide"_s,
         {u"one.jpg"_s, u"two.jpg"_s},
         {QStringLiteral("\u00E9.jpg"), QStringLiteral("e\u0301.jpg")},
         {kDuplicate, kDuplicate}},
        {u"a plain name and a non-ASCII one that lower-case alike collide"_s,
         {u"one.jpg"_s, u"two.jpg"_s, u"three.jpg"_s},
         {QStringLiteral("\u212Aey.jpg"), u"KEY.jpg"_s, u"Ảnh.jpg"_s},
         {kDuplicate, kDuplicate, u""_s}},
        {u"a new name equal to a neighbour's accented name, ignoring case"_s,
         {u"Ảnh.JPG"_s, u"two.jpg"_s},
         {u"Ảnh.JPG"_s, u"ẢNH.jpg"_s},
         {u""_s, kDuplicate}},
        {u"the unchanged neighbour keeps its name quietly"_s,
         {u"x.jpg"_s, u"y.jpg"_s},
         {u"x.jpg"_s, u"X.jpg"_s},
         {u""_s, kDuplicate}},
        {u"different folders may share a name"_s,
         {u"d1/a.jpg"_s, u"d2/b.jpg"_s},
         {u"c.jpg"_s, u"c.jpg"_s},
         {u""_s, u""_s}},
        {u"a swap is fine: each target is a file of the list"_s,
         {u"a.jpg"_s, u"b.jpg"_s},
         {u"b.jpg"_s, u"a.jpg"_s},
         {u""_s, u""_s},
         {u"a.jpg"_s, u"b.jpg"_s}},
        {u"a name taken by a file outside the list"_s,
         {u"a.jpg"_s},
         {u"b.jpg"_s},
         {kTaken},
         {u"a.jpg"_s, u"b.jpg"_s}},
        {u"a name taken by a folder"_s, {u"a.jpg"_s}, {u"b"_s}, {kTaken}, {u"a.jpg"_s, u"b/"_s}},
        {u"a link takes the name, even a dangling one: the move could not replace it"_s,
         {u"a.jpg"_s, u"b.jpg"_s},
         {u"link"_s, u"dangling"_s},
         {kTaken, kTaken},
         {u"a.jpg"_s, u"b.jpg"_s, u"link->a.jpg"_s, u"dangling->missing"_s}},
        {u"a letter-case rename of a file alone in its folder"_s,
         {u"photo.jpg"_s},
         {u"Photo.jpg"_s},
         {u""_s},
         {u"photo.jpg"_s}},
        {u"a case variant of another file, in a folder that tells case apart"_s,
         {u"A.txt"_s},
         {u"a.txt"_s},
         {kTaken},
         {u"A.txt"_s, u"a.txt"_s}},
        {u"a case variant that is a file of the list moving away"_s,
         {u"A.txt"_s, u"a.txt"_s},
         {u"a.txt"_s, u"b.txt"_s},
         {u""_s, u""_s},
         {u"A.txt"_s, u"a.txt"_s}},
        {u"a decomposed twin blocks the composed name"_s,
         {u"x.jpg"_s},
         {QStringLiteral("\u00E9.jpg")},
         {kTaken},
         {u"x.jpg"_s, QStringLiteral("e\u0301.jpg")}},
        {u"a composed twin blocks the decomposed name"_s,
         {u"x.jpg"_s},
         {QStringLiteral("e\u0301.jpg")},
         {kTaken},
         {u"x.jpg"_s, QStringLiteral("\u00E9.jpg")}},
        {u"lower-casing a decomposed name onto another, composed file"_s,
         {QStringLiteral("E\u0301.jpg")},
         {QStringLiteral("\u00E9.jpg")},
         {kTaken},
         {QStringLiteral("E\u0301.jpg"), QStringLiteral("\u00E9.jpg")}},
        {u"a decomposed name lower-cased where it is alone"_s,
         {QStringLiteral("E\u0301.jpg")},
         {QStringLiteral("\u00E9.jpg")},
         {u""_s},
         {QStringLiteral("E\u0301.jpg")}},
        {u"Dir and dir are two folders: the same name in each is no duplicate"_s,
         {u"Dir/a.jpg"_s, u"dir/b.jpg"_s},
         {u"c.jpg"_s, u"c.jpg"_s},
         {u""_s, u""_s},
         {u"Dir/"_s, u"dir/"_s, u"Dir/a.jpg"_s, u"dir/b.jpg"_s}},
        {u"two byte names that decode alike are two files"_s,
         {NativePath::decode("a\xff.jpg"), u"b.jpg"_s},
         {QStringLiteral("a\uFFFD.jpg"), NativePath::decode("a\xff.txt")},
         {kTaken, u""_s},
         {NativePath::decode("a\xff.jpg"), QStringLiteral("a\uFFFD.jpg"), u"b.jpg"_s}},
        {u"a name with a byte that is not UTF-8 counts that byte once"_s,
         {u"a"_s},
         {NativePath::decode(QByteArray(255, '\xe9'))},
         {u""_s}},
    };
}

// Parent folders have to come before their contents in onDisk, as "Dir/" does before "Dir/a.jpg",
// because entries are made one by one in the order given.
void make(const Folder& folder, const QString& entry)
{
    if (entry.endsWith(u'/')) {
        folder.mkdir(entry);
    } else if (entry.contains(QStringLiteral("->"))) {
        const QStringList parts = entry.split(QStringLiteral("->"));
        // The part before the arrow is the link and the part after it the target, while
        // QFile::link takes the target first. The target need not exist, which is how the dangling
        // link is made. A failed ASSERT only leaves this function; the calling test goes on.
        ASSERT_TRUE(QFile::link(folder.path(parts[1]), folder.path(parts[0])));
    } else {
        folder.create(entry);
    }
}

TEST(NameValidation, ProblemsInTheirOrder)
{
    for (const Row& row : rows()) {
        // A new folder for each row keeps the entries of one row from taking names in the next.
        Folder folder;
        // Only the row about different folders uses d1 and d2. They exist in each row's folder, so
        // a new name "d1" or "d2" in another row would be reported as taken.
        folder.mkdir(QStringLiteral("d1"));
        folder.mkdir(QStringLiteral("d2"));
        for (const QString& entry : row.onDisk)
            make(folder, entry);
        const std::vector<RenameFile> files = folder.files(row.current);
        const std::vector<QString> renamed(row.renamed.begin(), row.renamed.end());

        QStringList got;
        for (Problem problem : NameValidation::check(files, renamed))
            got << QString(Problems::id(problem));
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's
        // text tells which one failed.
        EXPECT_EQ(got, row.expected) << row.what.toStdString();
    }
}

TEST(NameValidation, PlanCarriesTheProblemsAndItsDerivedMembers)
{
    Folder folder;
    folder.create(QStringLiteral("taken.jpg"));
    RenameRules rules;
    rules.find = QStringLiteral("x");
    // x.jpg becomes taken.jpg, which is on disk. y.jpg contains no "x", keeps its name and has no
    // problem.
    rules.replace = QStringLiteral("taken");
    const RenamePlan plan = RenameEngine::plan(folder.files(list({"x.jpg", "y.jpg"})), rules);
    EXPECT_EQ(problems(plan), list({"taken", ""}));
    EXPECT_EQ(plan.problemCount(), 1);
    EXPECT_FALSE(plan.canApply()); // a problem anywhere blocks the batch

    // No free.jpg exists, so the same list can now be applied, although only one of its two files
    // changes.
    rules.replace = QStringLiteral("free");
    EXPECT_TRUE(RenameEngine::plan(folder.files(list({"x.jpg", "y.jpg"})), rules).canApply());
    rules.find.clear();
    const RenamePlan unchanged = RenameEngine::plan(folder.files(list({"x.jpg", "y.jpg"})), rules);
    EXPECT_FALSE(unchanged.canApply()); // nothing would change
    EXPECT_EQ(unchanged.problemCount(), 0);

    // An empty list has no problems but nothing to do either, so having no problem is not enough
    // for canApply.
    const RenamePlan empty = RenameEngine::plan({}, RenameRules());
    EXPECT_TRUE(empty.items.empty());
    EXPECT_FALSE(empty.canApply());
    EXPECT_EQ(empty.problemCount(), 0);
}

TEST(NameValidation, NamesBuiltFromBytesThatAreNotUtf8KeepThoseBytes)
{
    Folder folder;
    // 0xe9 and 0xe8 are é and è in Latin-1, but the bytes after them do not complete a UTF-8
    // sequence, so decode has to carry them as escapes.
    const QString latin1 = NativePath::decode("caf\xe9 cr\xe8me.TXT");
    folder.create(latin1);
    RenameRules rules;
    rules.caseStyle = CaseStyle::upper;
    // Neither upper-casing nor accent removal may touch an escaped byte: "caf" becomes "CAF" while
    // 0xe9 behind it stays 0xe9.
    rules.removeAccents = true;
    rules.spaces = SpaceStyle::dash;
    rules.lowercaseExtension = true;
    RenamePlan plan = RenameEngine::plan(folder.files({latin1}), rules);
    ASSERT_EQ(plan.items.size(), 1u);
    // Comparing encoded bytes shows what would be written to disk, which the escaped text alone
    // would not.
    EXPECT_EQ(NativePath::encode(plan.items[0].newName), QByteArray("CAF\xe9-CR\xe8ME.txt"));
    EXPECT_FALSE(plan.items[0].hasProblem());

    // Rules that cut what lay between two escaped bytes show the letter they spell.
    const QString split = NativePath::decode("a\xc3x\xa9.txt");
    folder.create(split);
    // Without this reset, the upper case and dashes set above would also apply to the second name.
    rules = RenameRules();
    // Taking out the "x" brings 0xc3 and 0xa9 together, which is the UTF-8 form of é, so the
    // expected name holds one ordinary letter and no escapes.
    rules.find = QStringLiteral("x");
    plan = RenameEngine::plan(folder.files({split}), rules);
    EXPECT_EQ(plan.items[0].newName, QStringLiteral("a\u00E9.txt"));
}

TEST(NameValidation, DuplicatesAcrossThreadSlicesAreFound)
{
    // Long lists are checked in slices on several threads; the counts are list-wide.
    Folder folder;
    QStringList names;
    for (int i = 0; i < 6000; ++i)
        names << QStringLiteral("f%1.jpg").arg(i);
    std::vector<QString> renamed(names.begin(), names.end());
    // The two names differ in letter case and stand 5980 places apart, far enough to land in
    // different slices. A count kept for each slice alone would see each name once and report
    // nothing.
    renamed[10] = QStringLiteral("same.jpg");
    renamed[5990] = QStringLiteral("SAME.jpg");
    const std::vector<Problem> got = NameValidation::check(folder.files(names), renamed);
    for (size_t i = 0; i < got.size(); ++i) {
        // The other 5998 files keep their names, so a single wrong problem among them also fails
        // the test.
        const auto expected = (i == 10 || i == 5990) ? Problem::duplicate : Problem::none;
        ASSERT_EQ(got[i], expected) << i;
    }
}

TEST(NameValidation, OneListCheckedAgainWithOtherNames)
{
    // What the check keeps of a list between checks must not leak one set of new names
    // into the next: the same list, checked as the rules change under typing.
    Folder folder;
    // One vector serves all the checks below, so anything remembered about this list is still
    // there when the next set of names arrives.
    const std::vector<RenameFile> files = folder.files(list({"Ảnh.jpg", "b.jpg", "c.jpg"}));
    using P = Problem;
    // The last row repeats the first one, to show that the sets checked in between have left
    // nothing behind. In the third row the first file keeps Ảnh.jpg and stays without a problem,
    // while the second, which moves onto that name in another letter case, is the duplicate.
    struct Row {
        std::vector<QString> renamed;
        std::vector<P> expected;
    } rows[] = {
        {{u"x.jpg"_s, u"X.jpg"_s, u"c.jpg"_s}, {P::duplicate, P::duplicate, P::none}},
        {{u"ảnh.jpg"_s, u"b.jpg"_s, u"c.jpg"_s}, {P::none, P::none, P::none}}, // letter case only
        {{u"Ảnh.jpg"_s, u"ẢNH.JPG"_s, u"c.jpg"_s}, {P::none, P::duplicate, P::none}},
        {{u"c.jpg"_s, u"Ảnh.jpg"_s, u"b.jpg"_s}, {P::none, P::none, P::none}}, // a rotation
        {{u"x.jpg"_s, u"X.jpg"_s, u"c.jpg"_s}, {P::duplicate, P::duplicate, P::none}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NameValidation::check(files, row.renamed), row.expected) << row.renamed[0].toStdString();
    // A shorter list of names checks only the files it names.
    EXPECT_EQ(NameValidation::check(files, {u"b.jpg"_s}).size(), 1u);
}

TEST(NameValidation, AKeptCacheAnswersAsNoCacheDoes)
{
    // One cache through a run of checks: lists of one length whose files differ, the
    // same list in other buffers, and a disk that changes between checks. Each answer
    // must be the one of a check that keeps nothing.
    using P = Problem;
    Folder folder;
    QStringList names;
    for (int i = 0; i < 100; ++i) {
        names << QStringLiteral("f%1.jpg").arg(i);
        folder.create(names.back());
    }
    folder.create(QStringLiteral("g.jpg"));
    // File i takes the name of file i + 1, and the last file takes f0.jpg. Each target exists on
    // disk but belongs to a file of the list that moves away, so none is taken.
    std::vector<QString> rotated(names.begin() + 1, names.end());
    rotated.push_back(names.front());
    std::vector<QString> fresh;
    for (int i = 0; i < 100; ++i)
        fresh.push_back(QStringLiteral("new %1.jpg").arg(i));

    QStringList withG = names;
    // f99.jpg stays on disk but leaves the list. File 98, whose new name in the rotation is
    // f99.jpg, therefore runs into a file that does not move. The length of the list is still 100,
    // so length alone cannot tell the two lists apart.
    withG.back() = QStringLiteral("g.jpg");
    struct Step {
        const char* what;
        QStringList current;
        std::vector<QString> renamed;
        // Changes the disk just before the step's checks; empty for steps that leave the disk as
        // it is.
        std::function<void()> before = {};
    } steps[] = {
        {"a rotation: every target is a file of the list", names, rotated},
        {"the same list in other buffers", names, rotated},
        {"one file replaced: its old name is taken on disk again", withG, rotated},
        {"names free on disk", names, fresh},
        {"one of them taken since", names, fresh, [&] { folder.create(QStringLiteral("new 42.jpg")); }},
    };
    // Declared outside the loop on purpose: the steps depend on their order, since "one of them
    // taken since" means something only after the cache has seen the same names free.
    PlanCache cache;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.before)
            step.before();
        // Building the list anew in each step gives it other buffers, even where the names are the
        // same as before.
        const std::vector<RenameFile> files = folder.files(step.current);
        // The reference answer is computed without the cache and after the disk change, so it
        // describes the same state as the cached check on the next line.
        const std::vector<P> afresh = NameValidation::check(files, step.renamed);
        EXPECT_EQ(NameValidation::check(files, step.renamed, &cache), afresh);
        EXPECT_FALSE(cache.isEmpty());
    }
    // Equal answers could still be wrong in the same way, so two of them are pinned down. Index 98
    // is the file sent to f99.jpg, which is not in this list; index 42 on the next line is the one
    // sent to the new 42.jpg made in the last step.
    EXPECT_EQ(NameValidation::check(folder.files(withG), rotated, &cache)[98], P::taken);
    EXPECT_EQ(NameValidation::check(folder.files(names), fresh, &cache)[42], P::taken);
    cache.clear();
    EXPECT_TRUE(cache.isEmpty());
}

#ifndef Q_OS_WIN
TEST(NameValidation, AKeptPlanHoldsOnlyWhileItsListingsDo)
{
    // The same list and rules are planned again at every apply: the last plan's names
    // and problems answer while the listing that settled its disk questions is
    // current. Every answer must be the one of a plan that keeps nothing.
    Folder folder;
    QStringList names;
    for (int i = 0; i < 100; ++i) {
        names << QStringLiteral("f%1.jpg").arg(i);
        folder.create(names.back());
    }
    auto age = [&] { TestSupport::ageFolder(folder.path(QString()).chopped(1)); };
    age();
    RenameRules rules;
    rules.find = u"f"_s;
    rules.replace = u"g"_s;
    std::vector<RenameFile> files = folder.files(names);

    PlanCache cache;
    // Plans twice from the same input, first with the cache and then without, expects equal plans
    // and returns the cached one. It captures files and rules by reference, so changes made
    // between calls take effect.
    auto planned = [&](const char* what) {
        SCOPED_TRACE(what);
        const RenamePlan kept = RenameEngine::plan(files, rules, &cache);
        EXPECT_EQ(kept, RenameEngine::plan(files, rules));
        return kept;
    };
    planned("first");
    // Kept for comparison by identity: if lastPlan is still this object after another run, the
    // plan was reused and not built again.
    const auto first = cache.lastPlan;
    ASSERT_TRUE(first);
    planned("again");
    // Without reuse there is nothing to test below, so the test is skipped rather than failed.
    if (cache.lastPlan != first)
        GTEST_SKIP() << "folder times are not trusted on this file system: listings are never kept";

    // f42.jpg is to become g42.jpg, which exists from here on. The list and the rules are
    // unchanged, so only the folder itself can reveal that the kept plan is out of date.
    folder.create(u"g42.jpg"_s);
    EXPECT_EQ(problems(planned("a target taken since"))[42], kTaken);
    EXPECT_NE(cache.lastPlan, first);

    age();
    // Now the rules change and the disk does not: f5.jpg must become h5.jpg, not the g5.jpg of the
    // plan before.
    rules.replace = u"h"_s;
    EXPECT_EQ(newNames(planned("other rules"))[5], u"h5.jpg"_s);

    // Dates of the list count when the rules name files by date.
    rules = RenameRules();
    rules.useDateName = true;
    planned("by date");
    // The file's path and the rules stay the same, so a comparison that left out dates would
    // return the old name. The expected 10.00.01 contains the second added here.
    files[3].date = files[3].date.addSecs(1);
    EXPECT_EQ(newNames(planned("one date later"))[3], u"2024-05-01 10.00.01.jpg"_s);

    // A folder of a few targets is asked name by name: those answers are of their
    // moment, and the next plan asks again, whatever the other folder's listing says.
    rules = RenameRules();
    rules.find = u"f"_s;
    rules.replace = u"k"_s;
    Folder small;
    small.create(u"f1.jpg"_s);
    small.create(u"f2.jpg"_s);
    files = folder.files(names);
    // These two go behind the 100 files of the first folder, so f2.jpg is the last file of the
    // list and its problem is found with back() below.
    for (const RenameFile& file : small.files({u"f1.jpg"_s, u"f2.jpg"_s}))
        files.push_back(file);
    // Only the first folder is aged, not the small one.
    age();
    EXPECT_TRUE(planned("two folders").canApply());
    // This leaves the first folder untouched. If its listing alone decided whether the kept plan
    // holds, k2.jpg would still be reported as free.
    small.create(u"k2.jpg"_s);
    EXPECT_EQ(problems(planned("taken in the small folder since")).back(), kTaken);
}
#endif

TEST(NameValidation, ManyTargetsInOneFolderAreCheckedAgainstTheDiskAsOne)
{
    // Past a few dozen names a folder is listed once rather than asked name by name;
    // the answers must be those of the disk: taken names (decomposed look-alikes, a
    // folder, links, dangling or not) found, names that differ only in letter case free
    // on this file system.
    Folder folder;
    QStringList names;
    std::vector<QString> renamed;
    for (int i = 0; i < 300; ++i) {
        names << QStringLiteral("IMG_%1.JPG").arg(i);
        // The number in each name equals its index, so the file "Đà Lạt 7.jpg" made below blocks
        // renamed[7], and so on.
        renamed.push_back(QStringLiteral("Đà Lạt %1.jpg").arg(i));
    }
    folder.create(QStringLiteral("Đà Lạt 7.jpg"));
    // Đ itself cannot be decomposed; the marks on à and ạ are stored as separate characters. The
    // bytes differ from those of renamed[8], so an exact comparison would miss it.
    folder.create(QStringLiteral("\u0110a\u0300 La\u0323t 8.jpg")); // the same name, stored decomposed
    folder.mkdir(QStringLiteral("Đà Lạt 9.jpg"));
    // Replaces target 10 with a name that starts with a dot, which is reported as empty without
    // regard to the disk.
    renamed[10] = QStringLiteral(".hidden-but-changed");
    folder.create(QStringLiteral("ĐÀ LẠT 11.jpg")); // another letter case: another name here
    ASSERT_TRUE(QFile::link(folder.path(QStringLiteral("Đà Lạt 7.jpg")),
                            folder.path(QStringLiteral("Đà Lạt 12.jpg"))));
    ASSERT_TRUE(
        QFile::link(folder.path(QStringLiteral("gone")), folder.path(QStringLiteral("Đà Lạt 13.jpg"))));

    const std::vector<Problem> got = NameValidation::check(folder.files(names), renamed);
    for (size_t i = 0; i < got.size(); ++i) {
        Problem expected = Problem::none;
        // 7 is a plain file, 8 the decomposed look-alike, 9 a folder, 12 a link to an existing
        // file and 13 a link to nothing. 11 is left out because its neighbour differs in letter
        // case.
        if (i == 7 || i == 8 || i == 9 || i == 12 || i == 13)
            expected = Problem::taken;
        if (i == 10)
            expected = Problem::empty;
        ASSERT_EQ(got[i], expected) << i;
    }
}

TEST(NameValidation, FolderListingRulesOutOnlyWhatCannotExist)
{
    Folder folder;
    folder.create(QStringLiteral("Photo.JPG"));
    folder.create(QStringLiteral("ảnh.jpg"));
    folder.create(QStringLiteral(".hidden"));
    // Entries created later are not in this object, which is why a second listing is built further
    // down.
    FolderListing listing(folder.path(QString()));
    ASSERT_TRUE(listing.isValid());
    for (const char* present :
         {"Photo.JPG", "photo.jpg", "PHOTO.jpg", "ảnh.jpg", "ẢNH.JPG", ".hidden", ".HIDDEN"})
        EXPECT_TRUE(listing.mayContain(QString::fromUtf8(present))) << present;
    // Decomposed, and compatibility forms, may be the same entry on some file systems.
    EXPECT_TRUE(listing.mayContain(QStringLiteral("a\u0309nh.jpg")));
    // Compatibility normalisation turns the fullwidth letter into a plain P, and the name then
    // matches Photo.JPG.
    EXPECT_TRUE(listing.mayContain(QStringLiteral("\uFF30hoto.jpg"))); // fullwidth P
    // The loose match has its limits: another extension, a missing accent, a missing leading dot
    // and an extra space at the end all make a different name.
    for (const char* absent : {"Photo.JPEG", "anh.jpg", "hidden", "Photo.JPG "})
        EXPECT_FALSE(listing.mayContain(QString::fromUtf8(absent))) << absent;

    // How many entries look alike, and which are there byte for byte.
    EXPECT_EQ(listing.looseCount(u"photo.jpg"_s), 1u);
    EXPECT_TRUE(listing.mayHoldExactly(u"Photo.JPG"));
    // Same entry in the loose sense, but its bytes differ from those of Photo.JPG.
    EXPECT_FALSE(listing.mayHoldExactly(u"photo.jpg"));

    EXPECT_FALSE(FolderListing(folder.path(QStringLiteral("missing"))).isValid());
    // A name that is not UTF-8 is kept under its escaped text, like the names asked.
    folder.create(NativePath::decode("bad-\xff-name"));
    // A second entry that differs from Photo.JPG only in letter case raises the loose count from 1
    // to 2.
    folder.create(QStringLiteral("PHOTO.jpg"));
    FolderListing withOdd(folder.path(QString()));
    ASSERT_TRUE(withOdd.isValid());
    EXPECT_TRUE(withOdd.mayContain(NativePath::decode("bad-\xff-name")));
    EXPECT_TRUE(withOdd.mayHoldExactly(NativePath::decode("bad-\xff-name")));
    // U+FFFD is what ordinary decoding puts in place of a bad byte. The listing must not confuse
    // it with the escaped 0xff.
    EXPECT_FALSE(withOdd.mayHoldExactly(u"bad-\uFFFD-name"));
    EXPECT_FALSE(withOdd.mayContain(QStringLiteral("anything.jpg")));
    EXPECT_EQ(withOdd.looseCount(u"photo.jpg"_s), 2u);
}

// A folder that ignores letter case, as vfat, exfat and casefolded ext4 folders do,
// played through the seam of the entry query: a name finds the entry whose name is
// the same once lower-cased. FUSE file systems (the FAT and exFAT of many memory
// cards) give every name they are asked for a number of its own, so the file found
// under another letter case shows another inode than under its own name.
class CaseInsensitiveFolders
{
public:
    // With byFile the entry shows its real inode under any letter case. With byName it does so
    // only under its stored spelling, so comparing inodes no longer proves that two spellings are
    // one file.
    enum class Numbering { byFile, byName };
    explicit CaseInsensitiveFolders(Numbering numbering)
    {
        FolderQuery::setEntryHookForTesting(
            [numbering](const QString& folderPath,
                        const QString& name) -> std::optional<std::optional<FileIdentity>> {
                const auto entries = FileOps::listDirectory(folderPath);
                // The empty inner optional is wrapped in a filled outer one, which answers "no
                // such entry". Returning std::nullopt would leave the outer optional empty, which
                // is another answer.
                if (!entries)
                    return std::optional<FileIdentity>();
                for (const FileOps::DirEntry& entry : *entries) {
                    if (entry.name.toLower() != name.toLower())
                        continue;
                    // The identity is read under the stored spelling, because the real file system
                    // below may tell letter case apart and not know the name as it was asked.
                    std::optional<FileIdentity> id = entryIdentity(folderPath + u'/' + entry.name);
                    if (id && numbering == Numbering::byName && entry.name != name)
                        id->inode = 1'000'000'000 + qHash(name);
                    return id;
                }
                return std::optional<FileIdentity>();
            });
    }
    // An empty function removes the hook. Without this, later tests would go on seeing folders
    // that ignore letter case.
    ~CaseInsensitiveFolders() { FolderQuery::setEntryHookForTesting({}); }
};

TEST(NameValidation, FoldersThatIgnoreCaseFindTheFileItself)
{
    // In the third case A.txt finds a.txt, but that file is in the list and moves to x.txt, so the
    // name is free. In the second case B.txt finds b.txt, which is not in the list and stays, so
    // the name is taken.
    struct Case {
        const char* what;
        QStringList current, renamed, expected, onDisk;
    } cases[] = {
        {"a case-only rename finds the file itself",
         {u"photo.jpg"_s},
         {u"Photo.jpg"_s},
         {u""_s},
         {u"photo.jpg"_s}},
        {"a case variant of another file is taken",
         {u"a.txt"_s},
         {u"B.txt"_s},
         {kTaken},
         {u"a.txt"_s, u"b.txt"_s}},
        {"a case variant of a file of the list that moves away",
         {u"a.txt"_s, u"y.txt"_s},
         {u"x.txt"_s, u"A.txt"_s},
         {u""_s, u""_s},
         {u"a.txt"_s, u"y.txt"_s}},
        {"the extension lower-cased, as on a camera card",
         {u"IMG_1.JPG"_s, u"IMG_2.JPG"_s},
         {u"IMG_1.jpg"_s, u"IMG_2.jpg"_s},
         {u""_s, u""_s},
         {u"IMG_1.JPG"_s, u"IMG_2.JPG"_s}},
    };
    using Numbering = CaseInsensitiveFolders::Numbering;
    // The expected problems are the same for both kinds of numbering: the check has to recognise a
    // file under another letter case even when the inodes differ.
    for (Numbering numbering : {Numbering::byFile, Numbering::byName}) {
        // Has to stay alive during the inner loop; its destructor removes the hook before the next
        // kind of numbering sets its own.
        const CaseInsensitiveFolders ignoringCase(numbering);
        for (const Case& c : cases) {
            Folder folder;
            for (const QString& entry : c.onDisk)
                folder.create(entry);
            QStringList got;
            const std::vector<QString> renamed(c.renamed.begin(), c.renamed.end());
            for (Problem problem : NameValidation::check(folder.files(c.current), renamed))
                got << QString(Problems::id(problem));
            EXPECT_EQ(got, c.expected)
                << c.what << (numbering == Numbering::byName ? ", numbered by name" : "");
        }
    }
}

// A folder pretended to lie on a file system of the Windows family.
class FileSystemOfEveryFolder
{
public:
    explicit FileSystemOfEveryFolder(FileSystemFamily family)
    {
        // The path is ignored, so the temporary folders below all report this family, wherever
        // they really lie.
        setFileSystemHookForTesting([family](const QString&) { return std::optional(family); });
    }
    ~FileSystemOfEveryFolder() { setFileSystemHookForTesting({}); }
};

TEST(NameValidation, CharactersForbiddenByTheFileSystem)
{
    struct Case {
        const char* what;
        QString renamed;
        // onLinux is expected for FileSystemFamily::other, and onFat for each of the other four
        // families, which share one set of rules here.
        Problem onLinux, onFat;
    } cases[] = {
        {"a slash", u"a/b.txt"_s, Problem::forbidden, Problem::forbidden},
        {"a colon", u"a:b.txt"_s, Problem::forbidden, Problem::forbidden},
        {"a backslash", u"a\\b.txt"_s, Problem::none, Problem::forbidden},
        {"a star", u"a*.txt"_s, Problem::none, Problem::forbidden},
        {"a question mark", u"what?.txt"_s, Problem::none, Problem::forbidden},
        {"a double quote", u"say \"hi\".txt"_s, Problem::none, Problem::forbidden},
        {"angle brackets", u"<b>.txt"_s, Problem::none, Problem::forbidden},
        {"a pipe", u"a|b.txt"_s, Problem::none, Problem::forbidden},
        {"a tab", u"a\tb.txt"_s, Problem::none, Problem::forbidden},
        {"a trailing dot", u"notes."_s, Problem::none, Problem::forbidden},
        {"a trailing space", u"notes.txt "_s, Problem::none, Problem::forbidden},
        {"dots and spaces inside", u"a. b .txt"_s, Problem::none, Problem::none},
        {"Vietnamese letters", u"Đà Lạt.txt"_s, Problem::none, Problem::none},
    };
    for (FileSystemFamily family : {FileSystemFamily::other, FileSystemFamily::fat, FileSystemFamily::exfat,
                                    FileSystemFamily::ntfs, FileSystemFamily::smb}) {
        const FileSystemOfEveryFolder pretending(family);
        for (const Case& c : cases) {
            Folder folder;
            // Filled by the check with one family for each new name, alongside the problems it
            // returns.
            std::vector<FileSystemFamily> refusedBy;
            const std::vector<Problem> got =
                NameValidation::check(folder.files({u"x.txt"_s}), {c.renamed}, nullptr, nullptr, &refusedBy);
            const Problem expected = family == FileSystemFamily::other ? c.onLinux : c.onFat;
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0], expected) << c.what << " on " << Problems::fileSystemName(family).toStdString();
            // Only a name that just its file system refuses names that file system.
            const bool byFileSystem = expected == Problem::forbidden && c.onLinux == Problem::none;
            // "a*.txt" on NTFS names NTFS, while "a/b.txt" is refused everywhere and so gives
            // other, even on NTFS.
            EXPECT_EQ(refusedBy[0], byFileSystem ? family : FileSystemFamily::other) << c.what;
        }
    }
}

TEST(NameValidation, PlanTellsWhichFileSystemRefusesAName)
{
    // Must be in place before the plan is made, because the family is asked for while the names
    // are checked.
    const FileSystemOfEveryFolder onFat(FileSystemFamily::fat);
    Folder folder;
    RenameRules rules;
    // Turns a.txt into "a?.txt", which has no problem on file systems of the family other.
    rules.suffix = u"?"_s;
    const RenamePlan plan = RenameEngine::plan(folder.files({u"a.txt"_s}), rules);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].problem, Problem::forbidden);
    EXPECT_EQ(plan.items[0].refusedBy, FileSystemFamily::fat);
    const std::optional<QString> text = Problems::text(plan.items[0].problem, plan.items[0].refusedBy);
    // The text is optional and is dereferenced on the next line, so a missing one has to end the
    // test here.
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(u"FAT"_s)) << text->toStdString();
}

// A real FAT volume where this machine can mount one: the kernel's vfat from a loop
// device, or fusefat, whose names each get an inode of their own.
class FatImage
{
public:
    // Any step may fail on a machine without the tools or the rights. The object then stays
    // unmounted, with m_unmount empty, and the test can skip itself.
    FatImage()
    {
        const QString image = m_dir.filePath(u"card.img"_s);
        m_mount = m_dir.filePath(u"card"_s);
        // The mount point has to exist before either mount command is run.
        QDir().mkpath(m_mount);
        if (!run(u"truncate"_s, {u"-s"_s, u"8M"_s, image}) || !run(u"mkfs.vfat"_s, {image}))
            return;
        // Mounting through the kernel usually needs root rights, so fusefat is the second choice.
        // The command that undoes the mount is stored only after success and belongs to the tool
        // that made it: umount for the first, fusermount for the second.
        if (run(u"mount"_s, {u"-t"_s, u"vfat"_s, u"-o"_s, u"loop"_s, image, m_mount}))
            m_unmount = {u"umount"_s, {m_mount}};
        else if (run(u"fusefat"_s, {u"-o"_s, u"rw+"_s, image, m_mount}))
            m_unmount = {u"fusermount"_s, {u"-u"_s, m_mount}};
    }
    // The body of a destructor runs before the members are destroyed. The volume is therefore
    // unmounted before m_dir removes its folder, which holds both the image and the mount point.
    ~FatImage()
    {
        if (!m_unmount.first.isEmpty())
            run(m_unmount.first, m_unmount.second);
    }
    bool isMounted() const { return !m_unmount.first.isEmpty(); }
    QString folder() const { return m_mount; }

private:
    static bool run(const QString& program, const QStringList& args)
    {
        // A missing program counts as a failed step, like a crash, a non-zero exit code or a run
        // longer than 30 seconds.
        if (QStandardPaths::findExecutable(program).isEmpty())
            return false;
        QProcess process;
        process.start(program, args);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    QTemporaryDir m_dir;
    QString m_mount;
    // The program and the arguments that undo the mount; an empty program name means that nothing
    // is mounted.
    std::pair<QString, QStringList> m_unmount;
};

TEST(NameValidation, CaseOnlyRenameOnARealFatVolume)
{
    const FatImage card;
    if (!card.isMounted())
        GTEST_SKIP() << "no FAT volume can be mounted here (mkfs.vfat with vfat or fusefat needed)";
    // No hook is set here, so the family comes from the mounted volume itself.
    EXPECT_EQ(fileSystemFamily(card.folder()), FileSystemFamily::fat);
    for (const char* name : {"IMG_1.JPG", "IMG_2.JPG"})
        TestSupport::writeFile(card.folder() + u'/' + QLatin1String(name), "jpeg");
    // The list is built by hand because these files lie on the card and not in one of the
    // temporary folders used elsewhere.
    std::vector<RenameFile> files;
    for (const char* name : {"IMG_1.JPG", "IMG_2.JPG"})
        files.push_back(
            {FileUrl::fromPath(card.folder() + u'/' + QLatin1String(name)), QDateTime::currentDateTime()});
    RenameRules rules;
    // IMG_1.JPG becomes IMG_1.jpg, a name under which the volume finds the very same file. That
    // must not be reported as taken, not even where fusefat shows another inode for the new
    // spelling.
    rules.lowercaseExtension = true;
    const RenamePlan plan = RenameEngine::plan(files, rules);
    EXPECT_EQ(problems(plan), list({"", ""}));
    EXPECT_TRUE(plan.canApply());
    // The names are now IMG_1?.jpg and IMG_2?.jpg, and FAT does not allow a question mark.
    rules.suffix = u"?"_s;
    EXPECT_EQ(problems(RenameEngine::plan(files, rules)), list({"forbidden", "forbidden"}));
}

} // namespace
