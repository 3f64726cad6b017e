// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilesTestUtil.h"
#include "TestSupport.h"

#include "files/BatchMove.h"

#include <QRandomGenerator>
#include <QSet>

using namespace Qt::StringLiterals;

using Renames = std::vector<std::pair<QString, QString>>;

namespace
{

QMap<QString, QString> expectedAfter(const QStringList& names, const Renames& renames)
{
    QMap<QString, QString> map;
    for (const QString& name : names)
        map.insert(name, name);
    for (const auto& [from, to] : renames)
        if (from != to)
            map.remove(from);
    for (const auto& [from, to] : renames)
        map.insert(to, from);
    return map;
}

} // namespace

TEST(BatchMove, SucceedsForExchangesRotationsAndCaseOnlyChanges)
{
    struct Case {
        QString name;
        QStringList files;
        Renames renames;
    };
    const std::vector<Case> cases = {
        {u"swap"_s, {u"a.txt"_s, u"b.txt"_s}, {{u"a.txt"_s, u"b.txt"_s}, {u"b.txt"_s, u"a.txt"_s}}},
        {u"rotation of three"_s,
         {u"a"_s, u"b"_s, u"c"_s},
         {{u"a"_s, u"b"_s}, {u"b"_s, u"c"_s}, {u"c"_s, u"a"_s}}},
        {u"case only"_s, {u"photo.JPG"_s}, {{u"photo.JPG"_s, u"photo.jpg"_s}}},
        {u"unchanged items left alone"_s,
         {u"keep1.txt"_s, u"x.txt"_s, u"keep2.txt"_s, u"y.txt"_s},
         {{u"keep1.txt"_s, u"keep1.txt"_s},
          {u"x.txt"_s, u"y.txt"_s},
          {u"keep2.txt"_s, u"keep2.txt"_s},
          {u"y.txt"_s, u"z.txt"_s}}},
        {u"Vietnamese names"_s,
         {u"ảnh 1.jpg"_s, u"ảnh 2.jpg"_s},
         {{u"ảnh 1.jpg"_s, u"Ảnh Một.jpg"_s}, {u"ảnh 2.jpg"_s, u"ảnh 1.jpg"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TestFolder dir;
        dir.create(c.files);
        RenameEngine::ApplyResult result = RenameEngine::apply(dir.plan(c.renames));
        ASSERT_TRUE(result.ok()) << result.error->errorDescription().toStdString();

        EXPECT_EQ(dir.contents(), expectedAfter(c.files, c.renames));
        MoveList expected;
        for (const auto& [from, to] : c.renames)
            if (from != to)
                expected.push_back({dir.url(to), dir.url(from)});
        EXPECT_EQ(result.moves, expected) << "one pair per changed item, in plan order";
        EXPECT_TRUE(dir.journalFiles().isEmpty());
    }
}

TEST(BatchMove, ExchangesInMoreFoldersThanABatchHoldsOpen)
{
    // A batch holds a few hundred folders open and moves the files of any further
    // folder by their whole paths; the items of one folder need not be next to each
    // other in the plan.
    TestFolder dir;
    constexpr int folders = 300;
    auto name = [](int k, const char* file) {
        return QStringLiteral("d%1/%2").arg(k, 3, 10, QLatin1Char('0')).arg(QLatin1String(file));
    };
    for (int k = 0; k < folders; ++k) {
        QDir().mkpath(dir.path(QStringLiteral("d%1").arg(k, 3, 10, QLatin1Char('0'))));
        dir.create({name(k, "a.txt"), name(k, "b.txt")});
    }
    Renames renames;
    for (int k = 0; k < folders; ++k)
        renames.push_back({name(k, "a.txt"), name(k, "b.txt").section(u'/', 1)});
    for (int k = 0; k < folders; ++k)
        renames.push_back({name(k, "b.txt"), name(k, "a.txt").section(u'/', 1)});
    const RenameEngine::ApplyResult result = RenameEngine::apply(dir.plan(renames));
    ASSERT_TRUE(result.ok()) << result.error->errorDescription().toStdString();
    EXPECT_EQ(result.moves.size(), size_t(2 * folders));
    for (int k = 0; k < folders; ++k) {
        EXPECT_EQ(TestSupport::readFile(dir.path(name(k, "a.txt"))), name(k, "b.txt").toUtf8()) << k;
        EXPECT_EQ(TestSupport::readFile(dir.path(name(k, "b.txt"))), name(k, "a.txt").toUtf8()) << k;
        EXPECT_EQ(QDir(dir.path(QStringLiteral("d%1").arg(k, 3, 10, QLatin1Char('0'))))
                      .entryList(QDir::Files | QDir::Hidden)
                      .size(),
                  2)
            << k;
    }
}

TEST(BatchMove, PlanWithoutChangesTouchesNothing)
{
    TestFolder dir;
    dir.create({QStringLiteral("a.txt")});
    const QString decomposed = QStringLiteral("Ca\u0300 phe\u0302.txt");
    const QString composed = decomposed.normalized(QString::NormalizationForm_C);
    dir.create({composed});
    RenameEngine::ApplyResult result =
        RenameEngine::apply(dir.plan({{u"a.txt"_s, u"a.txt"_s}, {composed, decomposed}}));
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.moves.empty());
    EXPECT_TRUE(QDir(dir.journalDir()).isEmpty()) << "not even a journal is written";
    EXPECT_TRUE(RenameEngine::apply(RenamePlan{}).moves.empty());
}

TEST(BatchMove, PhaseOneFailureAtTheThirdFileBringsTheFirstTwoBack)
{
    TestFolder dir;
    const QStringList names = {u"1.txt"_s, u"2.txt"_s, u"3.txt"_s, u"4.txt"_s};
    dir.create(names);
    MoveFaults faults{{3}};
    faults.install();

    RenameEngine::ApplyResult result = RenameEngine::apply(
        dir.plan({{u"1.txt"_s, u"a"_s}, {u"2.txt"_s, u"b"_s}, {u"3.txt"_s, u"c"_s}, {u"4.txt"_s, u"d"_s}}));

    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.moves.empty());
    EXPECT_TRUE(result.error->stranded.empty());
    EXPECT_EQ(result.error->errorDescription(), u"injected failure moving "_s + dir.path(u"3.txt"_s));
    EXPECT_EQ(faults.calls, 5) << "two moves out, the failed one, two moves back";
    EXPECT_EQ(dir.contents(), expectedAfter(names, {}));
    EXPECT_TRUE(dir.journalFiles().isEmpty());
}

TEST(BatchMove, PhaseTwoFailureOnANameTakenOutsideRollsEverythingBack)
{
    TestFolder dir;
    const QStringList names = {u"1.txt"_s, u"2.txt"_s, u"3.txt"_s, u"4.txt"_s, u"5.txt"_s};
    dir.create(names);
    dir.write(QStringLiteral("d"), u"outside"_s); // the fourth file's new name

    RenameEngine::ApplyResult result = RenameEngine::apply(dir.plan({{u"1.txt"_s, u"a"_s},
                                                                     {u"2.txt"_s, u"b"_s},
                                                                     {u"3.txt"_s, u"c"_s},
                                                                     {u"4.txt"_s, u"d"_s},
                                                                     {u"5.txt"_s, u"e"_s}}));

    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error->stranded.empty());
    const QString description = result.error->errorDescription();
    EXPECT_TRUE(description.contains(QStringLiteral("→ d: "))) << description.toStdString();
    EXPECT_TRUE(description.endsWith(QString::fromStdString(std::generic_category().message(EEXIST))))
        << "the system's own text: " << description.toStdString();
    QMap<QString, QString> expected = expectedAfter(names, {});
    expected.insert(QStringLiteral("d"), u"outside"_s);
    EXPECT_EQ(dir.contents(), expected);
}

// b.txt -> c.txt, then a.txt -> b.txt; the third move fails in phase 2. The first pass,
// first to last, cannot move c.txt back to b.txt while the file that was a.txt holds
// b.txt; the second pass can, once that file is home.
TEST(BatchMove, RollbackRunsPassesUntilChainsAreHome)
{
    TestFolder dir;
    dir.create({u"a.txt"_s, u"b.txt"_s, u"x.txt"_s});
    dir.write(QStringLiteral("y.txt"), u"outside"_s);

    RenameEngine::ApplyResult result = RenameEngine::apply(
        dir.plan({{u"b.txt"_s, u"c.txt"_s}, {u"a.txt"_s, u"b.txt"_s}, {u"x.txt"_s, u"y.txt"_s}}));

    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error->stranded.empty());
    EXPECT_EQ(dir.contents(), (QMap<QString, QString>{{u"a.txt"_s, u"a.txt"_s},
                                                      {u"b.txt"_s, u"b.txt"_s},
                                                      {u"x.txt"_s, u"x.txt"_s},
                                                      {u"y.txt"_s, u"outside"_s}}));
    EXPECT_TRUE(dir.journalLeftovers().isEmpty());
}

// Renumbering 01…05 to 00…04 while an outside file takes 04 (the last new name, and
// the fourth file's old name) after the check: the files at their new names hold each
// other's old names, step aside, and come home; only the fourth file cannot.
TEST(BatchMove, AShiftStoppedByAnOutsideFileBringsHomeAllItCan)
{
    TestFolder dir;
    const QStringList names = {u"01"_s, u"02"_s, u"03"_s, u"04"_s, u"05"_s};
    dir.create(names);
    int calls = 0;
    FileOps::setMoveHookForTesting([&](const QString&, const QString&) -> std::optional<QString> {
        if (++calls == 6) // phase 2 begins: the outside file appears
            dir.write(u"04"_s, u"outside"_s);
        return std::nullopt;
    });

    RenameEngine::ApplyResult result = RenameEngine::apply(dir.plan({{u"01"_s, u"00"_s},
                                                                     {u"02"_s, u"01"_s},
                                                                     {u"03"_s, u"02"_s},
                                                                     {u"04"_s, u"03"_s},
                                                                     {u"05"_s, u"04"_s}}));

    ASSERT_FALSE(result.ok());
    ASSERT_EQ(result.error->stranded.size(), 1u);
    EXPECT_TRUE(result.error->stranded[0].temporary);
    EXPECT_EQ(result.error->stranded[0].original, dir.url(u"04"_s));
    QMap<QString, QString> expected{{u"01"_s, u"01"_s},
                                    {u"02"_s, u"02"_s},
                                    {u"03"_s, u"03"_s},
                                    {u"04"_s, u"outside"_s},
                                    {u"05"_s, u"05"_s}};
    expected.insert(result.error->stranded[0].url.lastPathComponent(), u"04"_s);
    EXPECT_EQ(dir.contents(), expected);
    EXPECT_EQ(dir.journalFiles().size(), 1) << "the fourth file's old name stays on record";
}

TEST(BatchMove, SevenStrandedFilesAreCountedAndTheFirstFiveListed)
{
    TestFolder dir;
    QStringList names;
    Renames renames;
    for (int i = 1; i <= 8; ++i) {
        names << QStringLiteral("f%1").arg(i);
        renames.push_back({names.last(), QStringLiteral("g%1").arg(i)});
    }
    dir.create(names);
    // Eight moves out, the first move of phase 2 fails, then the first seven moves back
    // fail in every pass; the eighth comes home.
    MoveFaults faults{{9, 10, 11, 12, 13, 14, 15, 16}};
    for (int move = 18; move <= 40; ++move)
        faults.failing.push_back(move);
    faults.install();

    RenameEngine::ApplyResult result = RenameEngine::apply(dir.plan(renames));

    ASSERT_FALSE(result.ok());
    ASSERT_EQ(result.error->stranded.size(), 7u);
    // The failed move is told by the file's old name, not its temporary one.
    const FileUrl first =
        result.error->stranded[0].url.deletingLastPathComponent().appendingPathComponent(names[0]);
    QStringList expected = {QStringLiteral("injected failure moving ") + first.path(),
                            QStringLiteral("7 file chưa trả về được tên cũ:")};
    for (int i = 0; i < 5; ++i)
        expected << result.error->stranded[size_t(i)].url.path() + u" (tên tạm, tên cũ là "_s + names[i] +
                        u')';
#ifdef Q_OS_MACOS
    expected << u"Tên tạm bắt đầu bằng .nomira- là file ẩn, bấm ⌘⇧. trong Finder để thấy."_s;
#else
    expected << u"Tên tạm bắt đầu bằng .nomira- là file ẩn, bấm Ctrl+H trong trình quản lý file để thấy."_s;
#endif
    expected << u"Nomira đã ghi lại tên cũ của các file này và sẽ thử trả lại khi mở lần sau."_s;
    EXPECT_EQ(result.error->errorDescription(), expected.join(u'\n'));

    // Every stranded file is where the error says, with its bytes; the eighth is home.
    QMap<QString, QString> contents = dir.contents();
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(contents.value(result.error->stranded[i].url.lastPathComponent()), names[qsizetype(i)]);
    EXPECT_EQ(contents.value(QStringLiteral("f8")), u"f8"_s);
    EXPECT_EQ(contents.size(), 8);
}

TEST(BatchMove, OneStrandedFileIsOneFileInEnglish)
{
    TestFolder dir;
    Lang::shared().install(QStringLiteral("en"), Lang::loadTable(QStringLiteral("en")));
    RenameEngine::ApplyError error{u"failed"_s, {{dir.url(u"b"_s), false, dir.url(u"a"_s)}}};
    const QStringList lines = error.errorDescription().split(u'\n');
    Lang::shared().install(QStringLiteral("vi"), {});
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], u"1 file couldn’t get its original name back:"_s);
    EXPECT_EQ(lines[2], dir.path(u"b"_s) + u" (new name; originally a)"_s);
    EXPECT_FALSE(lines.join(u' ').contains(u".nomira-"_s)) << "no file is at a temporary name";
}

// On file systems that refuse both the no-replace flag and hard links (FAT and exFAT
// through FUSE), batches still work, and a taken name is still never replaced.
TEST(BatchMove, WorksWhereTheFileSystemRefusesTheFlagAndLinks)
{
    TestFolder dir;
    dir.create({u"a"_s, u"b"_s, u"c"_s});
    dir.write(u"taken"_s, u"outside"_s);
    FileOps::setRefusalsForTesting({true, true});

    EXPECT_TRUE(RenameEngine::apply(dir.plan({{u"a"_s, u"b"_s}, {u"b"_s, u"a"_s}})).ok());
    RenameEngine::ApplyResult blocked =
        RenameEngine::apply(dir.plan({{u"c"_s, u"d"_s}, {u"a"_s, u"taken"_s}}));

    EXPECT_FALSE(blocked.ok());
    EXPECT_EQ(dir.contents(),
              (QMap<QString, QString>{
                  {u"a"_s, u"b"_s}, {u"b"_s, u"a"_s}, {u"c"_s, u"c"_s}, {u"taken"_s, u"outside"_s}}));
}

TEST(BatchMove, AJournalThatCannotBeWrittenStopsTheBatchBeforeAnyMove)
{
    TestFolder dir;
    dir.create({u"a.txt"_s});
    dir.write(QStringLiteral("not-a-folder"), u"x"_s);
    RenameEngine::BatchJournal::setDirectory(dir.path(QStringLiteral("not-a-folder")) +
                                             QStringLiteral("/journal"));
    MoveFaults faults;
    faults.install();

    RenameEngine::ApplyResult result = RenameEngine::apply(dir.plan({{u"a.txt"_s, u"b.txt"_s}}));

    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(result.error->underlying.isEmpty());
    EXPECT_TRUE(result.error->stranded.empty());
    EXPECT_EQ(faults.calls, 0);
    EXPECT_EQ(dir.contents().keys(), (QList<QString>{u"a.txt"_s, u"not-a-folder"_s}));
}

// Random batches of exchanges, chains, cycles and case-only changes, each with one
// fault at a random move of phase 1, phase 2 or the rollback (and sometimes a second
// one in the rollback). Whatever happens, every file's bytes are at its old name, its
// new name or a stranded path, and nothing else appears.
TEST(BatchMove, RandomBatchesWithFaultsNeverLoseAFile)
{
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);

    for (int round = 0; round < 150; ++round) {
        TestFolder dir;
        const int count = 2 + int(random.bounded(9));
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("file%1.JPG").arg(i);
        dir.create(names);

        // A random permutation gives exchanges, cycles and fixed points; some files go to
        // fresh names (chains) and some only change letter case.
        QStringList targets = names;
        for (int i = count - 1; i > 0; --i)
            targets.swapItemsAt(i, int(random.bounded(i + 1)));
        const bool shift = random.bounded(4) == 0; // every new name is the next file's old one
        Renames renames;
        for (int i = 0; i < count; ++i) {
            QString to = targets[i];
            if (shift) {
                renames.push_back({names[i], i == 0 ? QStringLiteral("new0.jpg") : names[i - 1]});
                continue;
            }
            switch (random.bounded(5)) {
            case 0:
                to = QStringLiteral("new%1.jpg").arg(i);
                break;
            case 1:
                to = names[i].toLower();
                break;
            default:
                break;
            }
            renames.push_back({names[i], to});
        }
        QSet<QString> newNames;
        for (const auto& r : renames)
            newNames.insert(r.second);
        if (newNames.size() != count)
            continue; // a plan with duplicate new names is never applied

        int changed = 0;
        for (const auto& r : renames)
            changed += r.first != r.second;
        MoveFaults faults;
        const int budget = 2 * changed + 2 * changed; // both phases and a rollback
        if (changed > 0) {
            faults.failing.push_back(1 + int(random.bounded(budget)));
            if (random.bounded(2))
                faults.failing.push_back(faults.failing[0] + 1 + int(random.bounded(changed)));
        }
        faults.install();
        RenameEngine::ApplyResult result = RenameEngine::apply(dir.plan(renames));
        FileOps::setMoveHookForTesting({});

        const QMap<QString, QString> after = dir.contents();
        QSet<QString> allowedStranded;
        if (!result.ok())
            for (const RenameEngine::StrandedFile& file : result.error->stranded)
                allowedStranded.insert(file.url.lastPathComponent());
        QSet<QString> seenBytes;
        for (auto it = after.begin(); it != after.end(); ++it) {
            const QString& name = it.key();
            const QString& bytes = it.value();
            const QString owner = bytes;
            ASSERT_TRUE(names.contains(owner)) << "unknown bytes at " << name.toStdString();
            ASSERT_FALSE(seenBytes.contains(bytes)) << "a file appears twice: " << owner.toStdString();
            seenBytes.insert(bytes);
            const QString newName = renames[size_t(names.indexOf(owner))].second;
            const bool allowed = name == owner || name == newName || allowedStranded.contains(name);
            ASSERT_TRUE(allowed) << owner.toStdString() << " lies at " << name.toStdString();
            if (result.ok()) {
                ASSERT_EQ(name, newName);
            } else if (!allowedStranded.contains(name)) {
                ASSERT_EQ(name, owner) << "a file that is not reported stranded is home";
            }
        }
        ASSERT_EQ(after.size(), count) << "a file was lost or one appeared";
        if (result.ok() || result.error->stranded.empty()) {
            ASSERT_TRUE(dir.temporaryNames().isEmpty());
            ASSERT_TRUE(dir.journalLeftovers().isEmpty());
            continue;
        }
        // The journal kept the old names: once the faults are gone, the next start
        // brings every stranded file home.
        ASSERT_EQ(dir.journalFiles().size(), 1);
        ASSERT_TRUE(RenameEngine::BatchJournal::recoverInterruptedBatch());
        ASSERT_EQ(dir.contents(), expectedAfter(names, {}));
        ASSERT_TRUE(dir.journalLeftovers().isEmpty());
    }
}
