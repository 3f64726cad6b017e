// SPDX-License-Identifier: GPL-3.0-or-later
#include "CoreTestSupport.h"

#include "core/Companions.h"
#include "core/DuplicateFix.h"
#include "core/PlanHints.h"

using namespace CoreTest;
using namespace Qt::StringLiterals;

namespace
{

// Checks the names and problems that RenameEngine::plan works out when names collide or when files
// with one stem belong together. Rows of file names, rules and expected results go through run,
// which sets up a folder, plans and compares by position; planning is as far as it goes, and no
// rename is applied. The later tests look at the link from a companion to its lead, at the kinds
// by extension, and at the hints counted from a plan made with the options off. The last test
// shares one cache between its calls, so their order matters.
const QString kDuplicate = QStringLiteral("duplicate");
const QString kTaken = QStringLiteral("taken");
const QString kHeldBack = QStringLiteral("heldBack");

// The lists run in parallel: expected[i] and problems[i] belong to current[i]. Rows are filled by
// position, so a new member goes at the end with a default, or the existing rows shift.
struct Row {
    QString what;
    QStringList current;
    RenameRules rules;
    QStringList expected;
    QStringList problems = {}; // "" for none; empty list: no problem anywhere
    QStringList onDisk = {};   // made before planning, not in the list
    QStringList folders = {};  // sub-folders; "sub/x.jpg" names put a file there
};

// Starts from the default rules and lets edit change only the fields a row is about, so each row
// depends on the defaults for everything else.
RenameRules with(auto&& edit)
{
    RenameRules rules;
    edit(rules);
    return rules;
}

// Every file of one folder gets the same date: the names collide as a burst does.
std::vector<Row> duplicateRows()
{
    // All stems become 2024-05-01 10.00.00, so files of one folder collide as soon as their
    // extensions match.
    const RenameRules byDate = with([](RenameRules& r) {
        r.useDateName = true;
        r.fixDuplicates = true;
    });
    // Turns a into x, so a.jpg wants the name that x.jpg already has. The file whose name stays
    // keeps it, and a.jpg gets x-2.jpg although it is listed first.
    const RenameRules suffixX = with([](RenameRules& r) {
        r.find = u"a"_s;
        r.replace = u"x"_s;
        r.fixDuplicates = true;
    });
    // In the burst row d.JPG gets -4, not the plain name: .JPG and .jpg collide because letter
    // case is ignored, while the extension itself keeps its case.
    return {
        {u"a burst: the first keeps the plain name, the others count from 2"_s,
         {u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s, u"d.JPG"_s},
         byDate,
         {u"2024-05-01 10.00.00.jpg"_s, u"2024-05-01 10.00.00-2.jpg"_s, u"2024-05-01 10.00.00-3.jpg"_s,
          u"2024-05-01 10.00.00-4.JPG"_s}},
        {u"no collision, no number"_s,
         {u"a.jpg"_s, u"b.png"_s},
         byDate,
         {u"2024-05-01 10.00.00.jpg"_s, u"2024-05-01 10.00.00.png"_s}},
        {u"a number that another file of the list gets as its name is skipped"_s,
         {u"xa.jpg"_s, u"xaa.jpg"_s, u"x-2.jpg"_s, u"xb.jpg"_s},
         with([](RenameRules& r) {
             // Without its a, xa.jpg becomes x.jpg and xaa.jpg wants the same name. The number 2
             // is held by x-2.jpg, which has no a and stays, so xaa.jpg gets x-3.jpg.
             r.find = u"a"_s;
             r.replace = u""_s;
             r.fixDuplicates = true;
         }),
         {u"x.jpg"_s, u"x-3.jpg"_s, u"x-2.jpg"_s, u"xb.jpg"_s}},
        {u"a name that stays holds it, wherever it stands in the list"_s,
         {u"a.jpg"_s, u"x.jpg"_s},
         suffixX,
         {u"x-2.jpg"_s, u"x.jpg"_s}},
        {u"names already numbered stay as they are when the rules run again"_s,
         {u"2024-05-01 10.00.00-2.jpg"_s, u"2024-05-01 10.00.00.jpg"_s, u"2024-05-01 10.00.00-3.jpg"_s},
         byDate,
         {u"2024-05-01 10.00.00-2.jpg"_s, u"2024-05-01 10.00.00.jpg"_s, u"2024-05-01 10.00.00-3.jpg"_s}},
        {u"letter case is ignored, as the duplicate check ignores it"_s,
         {u"a.jpg"_s, u"X.JPG"_s},
         with([](RenameRules& r) {
             // The upper style leaves the extension alone: a.jpg becomes X.jpg, which differs from
             // X.JPG by case only. X.JPG keeps its name, so the result is X-2.jpg.
             r.find = u"a"_s;
             r.replace = u"x"_s;
             r.caseStyle = CaseStyle::upper;
             r.fixDuplicates = true;
         }),
         {u"X-2.jpg"_s, u"X.JPG"_s}},
        {u"a file without extension takes the number at its end"_s,
         {u"a"_s, u"x"_s},
         suffixX,
         {u"x-2"_s, u"x"_s}},
        {u"a number taken on disk is still a problem, not skipped"_s,
         {u"a.jpg"_s, u"b.jpg"_s},
         byDate,
         {u"2024-05-01 10.00.00.jpg"_s, u"2024-05-01 10.00.00-2.jpg"_s},
         {u""_s, kTaken},
         {u"2024-05-01 10.00.00-2.jpg"_s}},
        {u"files of other folders do not collide"_s,
         {u"a.jpg"_s, u"sub/a.jpg"_s, u"b.jpg"_s},
         byDate,
         {u"2024-05-01 10.00.00.jpg"_s, u"2024-05-01 10.00.00.jpg"_s, u"2024-05-01 10.00.00-2.jpg"_s},
         {},
         {},
         {u"sub"_s}},
    };
}

// The lead is chosen by kind, not by place in the list: a picture leads before a raw file, and a
// raw file leads a sidecar. Several rows therefore list the companion first.
std::vector<Row> companionRows()
{
    // With both options on, a number has to be free for the whole pair: IMG_2.JPG and IMG_2.CR3
    // both get -2, and the single IMG_3.CR3 then gets -3.
    const RenameRules both = with([](RenameRules& r) {
        r.useDateName = true;
        r.fixDuplicates = true;
        r.companions = true;
    });
    return {
        {u"a Live Photo's video and a sidecar take the photo's stem"_s,
         {u"IMG_1.MOV"_s, u"IMG_1.HEIC"_s, u"IMG_1.AAE"_s},
         with([](RenameRules& r) {
             r.prefix = u"trip "_s;
             r.companions = true;
         }),
         {u"trip IMG_1.MOV"_s, u"trip IMG_1.HEIC"_s, u"trip IMG_1.AAE"_s}},
        {u"a group takes one number in a burst, and numbering counts it once"_s,
         {u"IMG_1.HEIC"_s, u"IMG_1.MOV"_s, u"IMG_2.HEIC"_s, u"img_2.mov"_s, u"IMG_3.JPG"_s},
         with([](RenameRules& r) {
             // The counter advances once per group, so five files in three groups end at 03.
             // img_2.mov shares 02 with IMG_2.HEIC because stems match without regard to case.
             r.useDateName = true;
             r.numbering = true;
             r.fixDuplicates = true;
             r.companions = true;
         }),
         {u"2024-05-01 10.00.00 01.HEIC"_s, u"2024-05-01 10.00.00 01.MOV"_s, u"2024-05-01 10.00.00 02.HEIC"_s,
          u"2024-05-01 10.00.00 02.mov"_s, u"2024-05-01 10.00.00 03.JPG"_s}},
        {u"a burst of pairs: the pair moves to the next free number together"_s,
         {u"IMG_1.JPG"_s, u"IMG_1.CR3"_s, u"IMG_2.JPG"_s, u"IMG_2.CR3"_s, u"IMG_3.CR3"_s},
         both,
         {u"2024-05-01 10.00.00.JPG"_s, u"2024-05-01 10.00.00.CR3"_s, u"2024-05-01 10.00.00-2.JPG"_s,
          u"2024-05-01 10.00.00-2.CR3"_s, u"2024-05-01 10.00.00-3.CR3"_s}},
        {u"raw leads its sidecar when there is no picture; a second video stands alone"_s,
         {u"D1.XMP"_s, u"D1.NEF"_s, u"V.MOV"_s, u"V.MP4"_s},
         with([](RenameRules& r) {
             r.suffix = u"-x"_s;
             r.companions = true;
         }),
         {u"D1-x.XMP"_s, u"D1-x.NEF"_s, u"V-x.MOV"_s, u"V-x.MP4"_s}},
        {u"stems match with letter case ignored; other folders and other stems stay apart"_s,
         {u"IMG_7.jpg"_s, u"img_7.xmp"_s, u"sub/IMG_7.MOV"_s, u"IMG_77.MOV"_s},
         with([](RenameRules& r) {
             // img_7.xmp takes P_7 from IMG_7.jpg. The file in sub also becomes P_7.MOV, but on
             // its own, and the expected list shows it without its folder.
             r.find = u"IMG"_s;
             r.replace = u"P"_s;
             r.companions = true;
         }),
         {u"P_7.jpg"_s, u"P_7.xmp"_s, u"P_7.MOV"_s, u"P_77.MOV"_s},
         {},
         {},
         {u"sub"_s}},
        {u"a lead whose name has a problem holds its companions back"_s,
         {u"IMG_1.HEIC"_s, u"IMG_1.MOV"_s, u"IMG_2.HEIC"_s},
         with([](RenameRules& r) {
             // fixDuplicates stays off, so both HEIC files want one name and are duplicates. The
             // MOV name is unique, yet it is held back, since renaming it alone would part it from
             // its photo.
             r.useDateName = true;
             r.companions = true;
         }),
         {u"2024-05-01 10.00.00.HEIC"_s, u"2024-05-01 10.00.00.MOV"_s, u"2024-05-01 10.00.00.HEIC"_s},
         {kDuplicate, kHeldBack, kDuplicate}},
    };
}

// Sub-folders are made before any file, because a name such as sub/a.jpg needs its folder to
// exist.
void run(const Row& row)
{
    SCOPED_TRACE(row.what.toStdString());
    Folder folder;
    for (const QString& sub : row.folders)
        folder.mkdir(sub);
    // These files are on disk but unknown to the list. When 2024-05-01 10.00.00-2.jpg is one of
    // them, b.jpg is still given -2 and marked taken, rather than moved on to -3.
    for (const QString& name : row.onDisk)
        folder.create(name);
    const RenamePlan plan = RenameEngine::plan(folder.files(row.current), row.rules);
    EXPECT_EQ(newNames(plan), row.expected);
    QStringList expectedProblems = row.problems;
    // An empty list stands for one empty text per file, so three files are compared with three
    // empty problems and a single unexpected one fails the row.
    if (expectedProblems.isEmpty())
        expectedProblems = QStringList(row.current.size(), QString());
    EXPECT_EQ(problems(plan), expectedProblems);
}

TEST(DuplicateFix, NumbersOnlyTheNamesThatCollide)
{
    for (const Row& row : duplicateRows())
        run(row);
}

TEST(Companions, FollowTheirLead)
{
    for (const Row& row : companionRows())
        run(row);
}

// follows is the index of the lead within items, and -1 for a lead or a file that stands alone.
// Here the MOV at 0 points forward to the JPG at 2.
TEST(Companions, ItemsSayWhoseNameTheyFollow)
{
    Folder folder;
    RenameRules rules;
    rules.companions = true;
    rules.prefix = u"x"_s;
    const RenamePlan plan =
        RenameEngine::plan(folder.files({u"IMG_1.MOV"_s, u"notes.txt"_s, u"IMG_1.JPG"_s}), rules);
    ASSERT_EQ(plan.items.size(), 3u);
    EXPECT_EQ(plan.items[0].follows, 2);
    EXPECT_EQ(plan.items[1].follows, -1);
    EXPECT_EQ(plan.items[2].follows, -1);
    rules.companions = false;
    // The range is a data member of the returned plan, which keeps that temporary alive for the
    // whole loop.
    for (const RenamePlan::Item& item :
         RenameEngine::plan(folder.files({u"IMG_1.MOV"_s, u"IMG_1.JPG"_s}), rules).items)
        EXPECT_EQ(item.follows, -1);
}

// The whole extension has to match, with case ignored: jpgx and the accented look-alike of jpg
// both count as other.
TEST(Companions, KindsByExtension)
{
    const std::pair<const char*, Companions::Kind> cases[] = {
        {"JPG", Companions::Kind::image},   {"heic", Companions::Kind::image},
        {"DNG", Companions::Kind::raw},     {"Cr3", Companions::Kind::raw},
        {"MOV", Companions::Kind::video},   {"mp4", Companions::Kind::video},
        {"AAE", Companions::Kind::sidecar}, {"xmp", Companions::Kind::sidecar},
        {"txt", Companions::Kind::other},   {"", Companions::Kind::other},
        {"jpgx", Companions::Kind::other},  {"ĵpg", Companions::Kind::other},
    };
    for (const auto& [ext, kind] : cases)
        EXPECT_EQ(Companions::kindOf(QString::fromUtf8(ext)), kind) << ext;
}

std::vector<QString> names(const RenamePlan& plan)
{
    const QStringList list = newNames(plan);
    return {list.begin(), list.end()};
}

// What the status line offers: the count of collisions that numbering would resolve,
// and the groups that the rules would split.
TEST(PhotoHints, CountWhatTheOptionsWouldMend)
{
    Folder folder;
    RenameRules rules;
    rules.useDateName = true;
    const std::vector<RenameFile> files =
        folder.files({u"IMG_1.HEIC"_s, u"IMG_1.MOV"_s, u"IMG_2.JPG"_s, u"IMG_3.JPG"_s, u"b.txt"_s});
    const RenamePlan plan = RenameEngine::plan(files, rules);
    // Only the two JPG files share a full name, and both are counted. The HEIC, MOV and txt names
    // differ by extension.
    EXPECT_EQ(DuplicateFix::fixableCount(plan), 2);

    const std::vector<qint32> leads = Companions::leads(files);
    EXPECT_EQ(Companions::splitGroups(files, leads, names(plan)), 0);
    // A video dated a second after its photo splits the pair.
    std::vector<RenameFile> apart = files;
    // leads refers to files by position, so it still fits this copy, which has the same files in
    // the same order. The MOV now gets 10.00.01 against 10.00.00 for its photo.
    apart[1].date = apart[1].date.addSecs(1);
    EXPECT_EQ(Companions::splitGroups(apart, leads, names(RenameEngine::plan(apart, rules))), 1);
}

// The window keeps the groups of its list from one keystroke to the next: a list that
// changed (a file added, one renamed on disk, the lead taken away) is grouped anew.
TEST(PhotoHints, AKeptGroupingFollowsTheList)
{
    Folder folder;
    RenameRules rules;
    rules.useDateName = true;
    // Lives across all the calls below, so each list meets the groups kept from the one before.
    HintsCache cache;
    auto hintsOf = [&](std::vector<RenameFile> files) {
        // The later date splits a group exactly when the last file belongs to one. The list must
        // not be empty.
        files.back().date = files.back().date.addSecs(1); // the last file a second later
        const RenamePlan plan = RenameEngine::plan(files, rules);
        const PlanHints kept = planHints(plan, rules, &cache);
        // A plan without the cache gives the reference, so groups left over from an earlier list
        // show up as a difference.
        EXPECT_EQ(kept, planHints(plan, rules));
        return kept.splitGroups;
    };
    EXPECT_EQ(hintsOf(folder.files({u"IMG_1.HEIC"_s, u"IMG_2.JPG"_s, u"IMG_1.MOV"_s})), 1);
    // Same length as the list before, but IMG_9.MOV has no partner, so the number of files cannot
    // tell whether the groups still hold.
    EXPECT_EQ(hintsOf(folder.files({u"IMG_1.HEIC"_s, u"IMG_2.JPG"_s, u"IMG_9.MOV"_s})), 0);
    EXPECT_EQ(hintsOf(folder.files({u"IMG_1.HEIC"_s, u"IMG_2.JPG"_s, u"IMG_2.MOV"_s})), 1);
    EXPECT_EQ(hintsOf(folder.files({u"IMG_2.JPG"_s, u"IMG_1.HEIC"_s, u"IMG_2.MOV"_s})), 1);
    EXPECT_EQ(hintsOf(folder.files({u"IMG_1.HEIC"_s, u"IMG_2.MOV"_s})), 0);
    EXPECT_EQ(hintsOf(folder.files({u"IMG_1.HEIC"_s, u"IMG_2.MOV"_s, u"IMG_1.MOV"_s})), 1);
}

} // namespace
