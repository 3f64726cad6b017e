// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <functional>
#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

RenameFile fileAt(const FileUrl& url, int secondsSinceEpoch)
{
    return RenameFile{url, QDateTime::fromSecsSinceEpoch(secondsSinceEpoch)};
}

TEST_F(ModelTest, FreshModelStartsEmptyWithDefaults)
{
    RenameModel model;
    EXPECT_TRUE(model.files().empty());
    EXPECT_EQ(model.rules(), RenameRules{});
    EXPECT_EQ(model.order(), SortOrder::added);
    EXPECT_FALSE(model.message().has_value());
    EXPECT_TRUE(model.undoLog().empty());
    EXPECT_FALSE(model.loading());
    EXPECT_TRUE(model.plan().items.empty());

    EXPECT_EQ(&RenameModel::shared(), &RenameModel::shared());
}

// Views redraw on every assignment, so an assignment that keeps the value must be
// announced too, and only through its own signal.
TEST_F(ModelTest, EveryAssignmentIsAnnouncedByItsOwnSignalOnly)
{
    using Signal = void (RenameModel::*)();
    struct Case {
        const char* name;
        Signal signal;
        std::function<void(RenameModel&)> assignSameValue;
    };
    const std::vector<Case> cases = {
        {"files", &RenameModel::filesChanged, [](RenameModel& m) { m.setFiles(m.files()); }},
        {"rules", &RenameModel::rulesChanged, [](RenameModel& m) { m.setRules(m.rules()); }},
        {"order", &RenameModel::orderChanged, [](RenameModel& m) { m.setOrder(m.order()); }},
        {"message", &RenameModel::messageChanged, [](RenameModel& m) { m.setMessage(m.message()); }},
        {"undoLog", &RenameModel::undoLogChanged, [](RenameModel& m) { m.setUndoLog(m.undoLog()); }},
        {"loading", &RenameModel::loadingChanged, [](RenameModel& m) { m.setLoading(m.loading()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenameModel model;
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const Case& other : cases)
            spies.push_back(std::make_unique<QSignalSpy>(&model, other.signal));
        c.assignSameValue(model);
        c.assignSameValue(model);
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(spies[i]->count(), cases[i].signal == c.signal ? 2 : 0) << cases[i].name;
    }
}

TEST_F(ModelTest, RemoveClearAndResetRulesTouchOnlyTheirOwnProperty)
{
    RenameModel model;
    const FileUrl a = urlOf(QStringLiteral("a.txt")), b = urlOf(QStringLiteral("b.txt")),
                  c = urlOf(QStringLiteral("c.txt"));
    model.setFiles({fileAt(a, 1), fileAt(b, 2), fileAt(c, 3)});
    RenameRules rules;
    rules.prefix = QStringLiteral("x-");
    rules.numbering = true;
    rules.caseStyle = CaseStyle::upper;
    model.setRules(rules);
    model.setOrder(SortOrder::date);
    model.setMessage(QStringLiteral("earlier"));
    const MoveList log{{urlOf(QStringLiteral("new.txt")), urlOf(QStringLiteral("old.txt"))}};
    model.setUndoLog(log);

    model.remove(urlOf(QStringLiteral("missing.txt")));
    EXPECT_EQ(namesOf(model.files()), strings({"a.txt", "b.txt", "c.txt"}));
    model.remove(b);
    EXPECT_EQ(model.files(), std::vector<RenameFile>({fileAt(a, 1), fileAt(c, 3)}));

    model.resetRules();
    EXPECT_EQ(model.rules(), RenameRules{});
    EXPECT_EQ(model.order(), SortOrder::date);

    model.setRules(rules);
    model.clear();
    EXPECT_TRUE(model.files().empty());
    EXPECT_EQ(model.rules(), rules);
    EXPECT_EQ(model.order(), SortOrder::date);
    EXPECT_EQ(model.message(), QStringLiteral("earlier"));
    EXPECT_EQ(model.undoLog(), log);
}

// The plan keeps the ordered list between reads; every change of files or order must
// still show at once, and rules never go stale.
TEST_F(ModelTest, PlanFollowsOrderFilesAndRulesWithoutReorderingTheList)
{
    RenameModel model;
    const RenameFile b = fileAt(urlOf(QStringLiteral("b.txt")), 100);
    const RenameFile a = fileAt(urlOf(QStringLiteral("a.txt")), 300);
    const RenameFile c = fileAt(urlOf(QStringLiteral("c.txt")), 200);
    model.setFiles({b, a});
    RenameRules rules;
    rules.numbering = true;
    model.setRules(rules);
    EXPECT_EQ(newNamesOf(model.plan()), strings({"b 01.txt", "a 02.txt"}));

    model.setOrder(SortOrder::name);
    EXPECT_EQ(newNamesOf(model.plan()), strings({"a 01.txt", "b 02.txt"}));
    EXPECT_EQ(namesOf(model.files()), strings({"b.txt", "a.txt"}));

    model.setFiles({b, a, c});
    EXPECT_EQ(newNamesOf(model.plan()), strings({"a 01.txt", "b 02.txt", "c 03.txt"}));

    model.setOrder(SortOrder::date);
    EXPECT_EQ(newNamesOf(model.plan()), strings({"b 01.txt", "c 02.txt", "a 03.txt"}));

    rules.find = QStringLiteral("c");
    rules.replace = QStringLiteral("z");
    model.setRules(rules);
    EXPECT_EQ(newNamesOf(model.plan()), strings({"b 01.txt", "z 02.txt", "a 03.txt"}));

    model.remove(c.url);
    EXPECT_EQ(newNamesOf(model.plan()), strings({"b 01.txt", "a 02.txt"}));
}

TEST_F(ModelTest, ClearingTheListReleasesWhatPlansKept)
{
    RenameModel model;
    model.setFiles(
        {fileAt(urlOf(QStringLiteral("b.txt")), 100), fileAt(urlOf(QStringLiteral("a.txt")), 300)});
    RenameRules rules;
    rules.numbering = true;
    model.setRules(rules);
    EXPECT_EQ(newNamesOf(model.plan()), strings({"b 01.txt", "a 02.txt"}));
    EXPECT_FALSE(model.planCache().isEmpty());

    model.clear();
    EXPECT_TRUE(model.planCache().isEmpty());
    EXPECT_TRUE(model.plan().items.empty());
}

// Clearing the list lets go of every file: nothing the plan kept between keystrokes
// (ordered lists, validation keys) still holds the paths.
TEST_F(ModelTest, ClearReleasesWhatThePlanKeptOfTheList)
{
    std::vector<RenameFile> files;
    for (int i = 0; i < 50; ++i)
        files.push_back(fileAt(urlOf(QStringLiteral("é%1.txt").arg(i)), 100 + i));
    const QString path = files.front().url.path();
    {
        RenameModel model;
        model.setFiles(files);
        files.clear();
        for (SortOrder order : {SortOrder::name, SortOrder::date}) {
            model.setOrder(order);
            RenameRules rules;
            rules.numbering = true;
            model.setRules(rules);
            ASSERT_EQ(model.plan().items.size(), 50u);
        }
        model.clear();
        EXPECT_TRUE(path.isDetached()) << "a path of the cleared list is still held";
    }
}

TEST_F(ModelTest, AddCollectsOffTheMainThreadAndAppendsInCollectionOrder)
{
    makeFile(QStringLiteral("photos/img10.jpg"));
    makeFile(QStringLiteral("photos/Img1.jpg"));
    makeFile(QStringLiteral("photos/img2.jpg"));
    const FileUrl loose = makeFile(QStringLiteral("loose.txt"));

    RenameModel model;
    model.setMessage(QStringLiteral("kept"));
    QSignalSpy loading(&model, &RenameModel::loadingChanged);
    QSignalSpy files(&model, &RenameModel::filesChanged);
    model.add({loose, urlOf(QStringLiteral("photos"))});
    // Nothing is merged before the event loop turns: add returned at once.
    EXPECT_TRUE(model.loading());
    EXPECT_TRUE(model.files().empty());

    ASSERT_TRUE(files.wait(60000));
    EXPECT_EQ(namesOf(model.files()), strings({"loose.txt", "Img1.jpg", "img2.jpg", "img10.jpg"}));
    EXPECT_EQ(model.files()[1].url, urlOf(QStringLiteral("photos/Img1.jpg")));
    EXPECT_FALSE(model.loading());
    EXPECT_EQ(loading.count(), 2);
    EXPECT_EQ(files.count(), 1);
    EXPECT_EQ(model.message(), QStringLiteral("kept"));

    // Everything already listed: nothing new and no message.
    model.setMessage(std::nullopt);
    addAndWait(model, {urlOf(QStringLiteral("photos")), loose});
    EXPECT_EQ(model.files().size(), 4u);
    EXPECT_FALSE(model.message().has_value());
    EXPECT_FALSE(model.loading());

    // An empty add only turns the flag on and off.
    loading.clear();
    addAndWait(model, {});
    EXPECT_EQ(model.files().size(), 4u);
    EXPECT_EQ(loading.count(), 2);
}

#ifndef Q_OS_WIN
TEST_F(ModelTest, AnAddedFolderIsReadOnceForItsFilesAndTheChecksOfTheirNewNames)
{
    // The add's reading of a folder, sub-folders included, answers the plan's checks
    // against the disk until the folder changes.
    for (int i = 0; i < 100; ++i)
        makeFile(QStringLiteral("photos/img%1.jpg").arg(i));
    ASSERT_TRUE(QDir(pathOf(QStringLiteral("photos"))).mkdir(QStringLiteral("pic5.jpg")));
    TestSupport::ageFolder(pathOf(QStringLiteral("photos")));

    RenameModel model;
    model.setReadsDates(false);
    addAndWait(model, {urlOf(QStringLiteral("photos"))});
    ASSERT_EQ(model.files().size(), 100u);
    const bool adopted = !model.planCache().folders.isEmpty();
    RenameRules rules;
    rules.find = QStringLiteral("img");
    rules.replace = QStringLiteral("pic");
    model.setRules(rules);
    const QString taken = QStringLiteral("taken");
    auto problemAt = [&](const RenamePlan& plan, const QString& name) {
        for (const RenamePlan::Item& item : plan.items)
            if (item.newName == name)
                return QString(Problems::id(item.problem));
        return QStringLiteral("<none>");
    };
    const RenamePlan first = model.plan();
    EXPECT_EQ(problemAt(first, QStringLiteral("pic5.jpg")), taken);
    EXPECT_EQ(first.problemCount(), 1);

    makeFile(QStringLiteral("photos/pic42.jpg"));
    const RenamePlan second = model.plan();
    EXPECT_EQ(problemAt(second, QStringLiteral("pic42.jpg")), taken);
    EXPECT_EQ(second.problemCount(), 2);
    if (!adopted)
        GTEST_SKIP() << "folder times are not trusted on this file system: the add's listing is not kept";
}
#endif

// Both adds start from an empty list, so both collect the shared file; each result is
// merged against the list of its own moment, so the file is listed once.
TEST_F(ModelTest, OverlappingAddsListEachSharedFileOnce)
{
    const FileUrl a = makeFile(QStringLiteral("a.txt")), b = makeFile(QStringLiteral("b.txt")),
                  c = makeFile(QStringLiteral("c.txt"));
    RenameModel model;
    QSignalSpy files(&model, &RenameModel::filesChanged);
    QSignalSpy loading(&model, &RenameModel::loadingChanged);
    model.add({a, b});
    model.add({b, c});
    while (files.count() < 2)
        ASSERT_TRUE(files.wait(60000));

    const QStringList names = namesOf(model.files());
    EXPECT_TRUE(names == strings({"a.txt", "b.txt", "c.txt"}) ||
                names == strings({"b.txt", "c.txt", "a.txt"}))
        << names.join(QLatin1Char(',')).toStdString();
    // One flag, not a count: the first merge clears it although the second add still runs.
    EXPECT_EQ(loading.count(), 4);
    EXPECT_FALSE(model.loading());
}

TEST_F(ModelTest, AddDoesNotBringBackAFileRemovedWhileItCollected)
{
    const FileUrl a = makeFile(QStringLiteral("in/a.txt"));
    makeFile(QStringLiteral("in/b.txt"));
    RenameModel model;
    model.setFiles({fileAt(a, 1)});
    model.add({urlOf(QStringLiteral("in"))});
    model.remove(a); // before the result can come back: that needs the event loop
    QSignalSpy files(&model, &RenameModel::filesChanged);
    ASSERT_TRUE(files.wait(60000));
    EXPECT_EQ(namesOf(model.files()), strings({"b.txt"}));
}

TEST_F(ModelTest, ResultOfAnAddIsDroppedWhenTheModelIsGone)
{
    makeFile(QStringLiteral("a.txt"));
    auto model = std::make_unique<RenameModel>();
    QPointer<RenameModel> watch(model.get());
    model->add({urlOf(QStringLiteral("a.txt"))});
    model.reset();
    RenameModel::waitForCollections();
    QCoreApplication::sendPostedEvents(); // delivers the orphaned result
    EXPECT_TRUE(watch.isNull());
}

// Only new files count towards the limit: with one file of the folder already listed
// exactly 20000 are new, without it one more is and the message appears.
TEST_F(ModelTest, OneAddTakesAtMostTwentyThousandNewFiles)
{
    QDir().mkpath(pathOf(QStringLiteral("many")));
    const int total = RenameModel::maxFilesPerAdd + 1;
    for (int i = 0; i < total; ++i) {
        QFile f(pathOf(QStringLiteral("many/f%1.txt").arg(i, 5, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const FileUrl folder = urlOf(QStringLiteral("many"));
    const FileUrl first = urlOf(QStringLiteral("many/f00000.txt"));

    RenameModel model;
    model.setFiles({fileAt(first, 1)});
    addAndWait(model, {folder});
    EXPECT_EQ(model.files().size(), size_t(total));
    EXPECT_FALSE(model.message().has_value());

    model.clear();
    addAndWait(model, {folder});
    ASSERT_EQ(model.files().size(), size_t(RenameModel::maxFilesPerAdd));
    EXPECT_EQ(model.files().back().url.lastPathComponent(), QStringLiteral("f19999.txt"));
    EXPECT_EQ(model.message(), QStringLiteral("Chỉ lấy 20000 file đầu tiên."));
    EXPECT_EQ(model.lastAdd().leftOut, 1);

    // A later add may grow the list beyond the limit.
    addAndWait(model, {folder});
    EXPECT_EQ(model.files().size(), size_t(total));
}

// A folder an add cannot list is told by name, never passed over as if it were empty;
// the rest is added. Root lists every folder: there the command-line test, which
// runs the program as another user, shows the same message.
TEST_F(ModelTest, AnAddTellsWhichFoldersItCouldNotRead)
{
#ifndef Q_OS_WIN
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    makeFile(QStringLiteral("photos/a.jpg"));
    std::vector<FileUrl> locked;
    for (int i = 0; i < 5; ++i) {
        makeFile(QStringLiteral("locked%1/b.jpg").arg(i));
        locked.push_back(urlOf(QStringLiteral("locked%1").arg(i)));
        ASSERT_EQ(::chmod(QFile::encodeName(locked.back().path()).constData(), 0), 0);
    }
    RenameModel model;
    addAndWait(model, {urlOf(QStringLiteral("photos")), locked[0]});
    ASSERT_EQ(model.files().size(), size_t(1));
    EXPECT_EQ(model.lastAdd().unreadable, std::vector<QString>{locked[0].path()});
    EXPECT_EQ(model.message(), L(QStringLiteral("Không đọc được %@."), {locked[0].path()}));

    addAndWait(model, locked);
    ASSERT_TRUE(model.message());
    EXPECT_TRUE(model.message()->endsWith(QStringLiteral(" và 2 mục khác.")))
        << model.message()->toStdString();

    // A later add that reads everything clears the report.
    addAndWait(model, {urlOf(QStringLiteral("photos"))});
    EXPECT_TRUE(model.lastAdd().unreadable.empty());
    for (const FileUrl& folder : locked)
        ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
#endif
}

TEST_F(ModelTest, ChooseFilesAddsWhatTheChooserConfirms)
{
    const FileUrl a = makeFile(QStringLiteral("a.txt"));
    const FileUrl b = makeFile(QStringLiteral("b.txt"));
    makeFile(QStringLiteral("in/c.txt"));
    QString shownMessage;
    std::optional<std::vector<FileUrl>> answer;
    RenameModel::setChooser([&](const QString& message) {
        shownMessage = message;
        return answer;
    });

    RenameModel model;
    QSignalSpy loading(&model, &RenameModel::loadingChanged);
    model.chooseFiles(); // cancelled
    EXPECT_EQ(shownMessage, QStringLiteral("Chọn file, hoặc chọn thư mục để lấy mọi file bên trong."));
    EXPECT_EQ(loading.count(), 0);

    answer = std::vector<FileUrl>{urlOf(QStringLiteral("in")), b, a};
    QSignalSpy files(&model, &RenameModel::filesChanged);
    model.chooseFiles();
    ASSERT_TRUE(files.wait(60000));
    EXPECT_EQ(namesOf(model.files()), strings({"c.txt", "b.txt", "a.txt"}));
    RenameModel::setChooser({});
}

// The model's part of start-up recovery: whatever the journal says reaches the user
// through `message`, once; no journal, no message.
TEST_F(ModelTest, StartUpRecoveryReportsThroughTheMessageOnce)
{
    RenameModel model;
    QSignalSpy message(&model, &RenameModel::messageChanged);
    model.recoverInterruptedBatch();
    EXPECT_EQ(message.count(), 0);

    TestSupport::writeFile(
        journalDir.filePath(QStringLiteral("rename-journal-11111111-2222-3333-4444-555555555555.json")),
        "{\"version\": 1, \"entr");
    model.recoverInterruptedBatch();
    ASSERT_TRUE(model.message().has_value());
    EXPECT_TRUE(model.message()->startsWith(QStringLiteral("Không đọc được nhật ký đổi tên: ")))
        << model.message()->toStdString();

    model.setMessage(std::nullopt);
    message.clear();
    model.recoverInterruptedBatch();
    EXPECT_EQ(message.count(), 0);
}

} // namespace
