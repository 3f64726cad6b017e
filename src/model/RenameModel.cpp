// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/RenameModel.h"

#include "core/Parallel.h"
#include "core/RenameEngine.h"
#include "files/BatchJournal.h"
#include "files/BatchMove.h"
#include "files/History.h"
#include "language/Lang.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QPointer>

#include <algorithm>

namespace
{

RenameModel::Chooser& installedChooser()
{
    static RenameModel::Chooser chooser;
    return chooser;
}

// Collections run on threads of their own, so that a long add never waits behind
// other work. Never deleted: a collection still running at exit must not hold the
// exit up.
Parallel::Group& collections()
{
    static auto* group = new Parallel::Group;
    return *group;
}

QSet<FileUrl> urlsOf(const std::vector<RenameFile>& files)
{
    QSet<FileUrl> urls;
    urls.reserve(qsizetype(files.size()));
    for (const RenameFile& f : files)
        urls.insert(f.url);
    return urls;
}

// The list with every entry whose URL is a key of `moved` at its mapped URL; dates and
// order stay.
std::vector<RenameFile> relocated(std::vector<RenameFile> files, const QHash<FileUrl, FileUrl>& moved)
{
    for (RenameFile& f : files) {
        auto it = moved.constFind(f.url);
        if (it != moved.constEnd())
            f.url = it.value();
    }
    return files;
}

QString appliedMessage(qsizetype count)
{
#ifdef Q_OS_MACOS
    return LN(QStringLiteral("Đã đổi tên %d file. Bấm ⌘Z nếu muốn hoàn tác."), count);
#else
    return LN(QStringLiteral("Đã đổi tên %d file. Bấm Ctrl+Z nếu muốn hoàn tác."), count);
#endif
}

RenameModel::BatchOutcome outcomeOf(const RenameEngine::ApplyError& error)
{
    return error.stranded.empty() ? RenameModel::BatchOutcome::rolledBack
                                  : RenameModel::BatchOutcome::stranded;
}

} // namespace

RenameModel& RenameModel::shared()
{
    // Created on first use and kept to the end of the process; it belongs to the
    // main thread whoever asks first.
    static RenameModel* model = [] {
        auto* m = new RenameModel;
        if (QCoreApplication* app = QCoreApplication::instance(); app && m->thread() != app->thread())
            m->moveToThread(app->thread());
        return m;
    }();
    return *model;
}

RenameModel::RenameModel(QObject* parent) : QObject(parent) {}

RenameModel::~RenameModel()
{
    // A batch in flight is never abandoned half-way: its files are on the move.
    m_batch.wait();
}

void RenameModel::setFiles(std::vector<RenameFile> files)
{
    m_files = std::move(files);
    m_sorted.reset();
    // Nothing of an emptied list is worth keeping: a long list's keys and listings
    // hold tens of megabytes.
    if (m_files.empty())
        m_planCache.clear();
    emit filesChanged();
}

void RenameModel::setRules(const RenameRules& rules)
{
    m_rules = rules;
    emit rulesChanged();
}

void RenameModel::setOrder(SortOrder order)
{
    m_order = order;
    m_sorted.reset();
    emit orderChanged();
}

void RenameModel::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    emit messageChanged();
}

void RenameModel::setUndoLog(MoveList log)
{
    m_undoLog = std::move(log);
    m_undoLogEntry.reset();
    emit undoLogChanged();
}

void RenameModel::setLoading(bool loading)
{
    m_loading = loading;
    emit loadingChanged();
}

RenamePlan RenameModel::plan() const
{
    if (!m_sorted)
        m_sorted = RenameEngine::sorted(m_files, m_order);
    return RenameEngine::plan(*m_sorted, m_rules, &m_planCache);
}

void RenameModel::remove(const FileUrl& url)
{
    std::vector<RenameFile> kept;
    kept.reserve(m_files.size());
    for (const RenameFile& f : m_files)
        if (f.url != url)
            kept.push_back(f);
    setFiles(std::move(kept));
}

void RenameModel::clear()
{
    setFiles({});
}

void RenameModel::resetRules()
{
    setRules(RenameRules{});
}

RenameEngine::Collected RenameModel::collect(const std::vector<FileUrl>& urls, const QSet<FileUrl>& excluding,
                                             RenameEngine::Dating dating, RenameEngine::SubFolders subFolders)
{
    return RenameEngine::collectFiles(urls, excluding, maxFilesPerAdd, dating, subFolders);
}

void RenameModel::add(const std::vector<FileUrl>& urls)
{
    QSet<FileUrl> excluding = urlsOf(m_files);
    setLoading(true);

    // The worker gets copies and a weak reference only; it never touches the model.
    // Its result comes back through the application object's queue, so it is merged
    // on the main thread, against the list of that moment, and dropped if the model
    // has gone.
    QPointer<RenameModel> self(this);
    const RenameEngine::Dating dating =
        m_readsDates ? RenameEngine::Dating::read : RenameEngine::Dating::skip;
    const RenameEngine::SubFolders subFolders =
        m_includesSubFolders ? RenameEngine::SubFolders::include : RenameEngine::SubFolders::skip;
    collections().start([self, urls, excluding = std::move(excluding), dating, subFolders]() mutable {
        RenameEngine::Collected collected = collect(urls, excluding, dating, subFolders);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [self, collected = std::move(collected)]() mutable {
                if (self)
                    self->mergeCollected(std::move(collected));
            },
            Qt::QueuedConnection);
    });
}

void RenameModel::setIncludesSubFolders(bool include)
{
    m_includesSubFolders = include;
    emit includesSubFoldersChanged();
}

void RenameModel::waitForCollections()
{
    collections().waitForDone();
}

void RenameModel::mergeCollected(RenameEngine::Collected collected)
{
    // Other adds may have finished, and files may have been removed, since this one
    // started: only what is not in the list now is appended.
    QSet<FileUrl> present = urlsOf(m_files);
    std::vector<RenameFile> merged = m_files;
    merged.reserve(m_files.size() + collected.files.size());
    for (RenameFile& f : collected.files)
        if (!present.contains(f.url))
            merged.push_back(std::move(f));
    setFiles(std::move(merged));
    for (FolderListings::Reading& listing : collected.listings)
        m_planCache.folders.adopt(std::move(listing));
    m_lastAdd = AddReport{std::move(collected.unreadable), collected.leftOut};
    setLoading(false);
    QStringList told;
    if (!m_lastAdd.unreadable.empty()) {
        // A few names are enough to find the rest.
        constexpr size_t named = 3;
        QStringList names;
        for (size_t i = 0; i < std::min(named, m_lastAdd.unreadable.size()); ++i)
            names << NativePath::displayed(m_lastAdd.unreadable[i]);
        const qint64 more = qint64(m_lastAdd.unreadable.size()) - qint64(names.size());
        told << (more > 0 ? L(QStringLiteral("Không đọc được %@ và %d mục khác."), {names.join(u", "), more})
                          : L(QStringLiteral("Không đọc được %@."), {names.join(u", ")}));
    }
    if (collected.truncated)
        told << LN(QStringLiteral("Chỉ lấy %d file đầu tiên."), maxFilesPerAdd);
    if (!told.isEmpty())
        setMessage(told.join(u' '));
}

void RenameModel::setChooser(Chooser chooser)
{
    installedChooser() = std::move(chooser);
}

void RenameModel::chooseFiles()
{
    const Chooser& chooser = installedChooser();
    if (!chooser)
        return;
    std::optional<std::vector<FileUrl>> chosen =
        chooser(L(QStringLiteral("Chọn file, hoặc chọn thư mục để lấy mọi file bên trong.")));
    if (chosen)
        add(*chosen);
}

std::optional<RenamePlan> RenameModel::planToApply(BatchOutcome* refused)
{
    // Fresh, so that the checks against the disk are those of this moment.
    RenamePlan current = plan();
    if (!current.canApply()) {
        // Something changed on disk since the preview was drawn (a name taken in the
        // meantime): say so; the new message redraws the preview, which shows it.
        const qsizetype problems = current.problemCount();
        if (problems > 0)
            setMessage(
                LN(QStringLiteral("Chưa đổi tên file nào: %d tên mới cần sửa. Các tên có vấn đề được đánh "
                                  "dấu trong bảng."),
                   problems));
        if (refused)
            *refused = problems > 0 ? BatchOutcome::blocked : BatchOutcome::nothingToDo;
        return std::nullopt;
    }
    return current;
}

RenameModel::BatchOutcome RenameModel::applied(RenameEngine::ApplyResult result, Recorded recorded)
{
    if (result.recovered) {
        setFiles(m_files); // the preview reads the disk afresh
        setMessage(std::move(result.recovered));
        return BatchOutcome::recovered;
    }
    if (!result.ok()) {
        // Only a clean rollback may tell the user that every file kept its old name;
        // when some could not come back, the description names them instead.
        if (result.error->stranded.empty())
            setMessage(L(QStringLiteral("Không đổi tên được: %@. Các file đã được giữ nguyên tên cũ."),
                         {result.error->errorDescription()}));
        else
            setMessage(L(QStringLiteral("Không đổi tên được: %@"), {result.error->errorDescription()}));
        return outcomeOf(*result.error);
    }

    qsizetype count = qsizetype(result.moves.size());
    QHash<FileUrl, FileUrl> moved;
    moved.reserve(count);
    for (const Move& m : result.moves)
        moved.insert(m.to, m.from);
    setUndoLog(std::move(result.moves));
    m_undoLogEntry = recorded.id;
    setFiles(relocated(m_files, moved));
    setRules(RenameRules{});
    QString message = appliedMessage(count);
    // The files have their new names either way; only an undo after this window is
    // closed is lost, and the user should know it.
    if (recorded.error)
        message += u'\n' + L(QStringLiteral("Không ghi được lịch sử đổi tên: %@"), {*recorded.error});
    setMessage(std::move(message));
    if (recorded.id)
        emit historyChanged();
    return BatchOutcome::done;
}

// Runs on the thread of the batch, so that writing a large entry never holds the window.
RenameModel::Recorded RenameModel::record(const RenameEngine::ApplyResult& result) const
{
    Recorded recorded;
    if (!m_keepsHistory || !result.ok() || result.moves.empty())
        return recorded;
    QString error;
    if (std::optional<RenameEngine::History::Entry> entry =
            RenameEngine::History::record(result.moves, QDateTime::currentDateTime(), &error))
        recorded.id = entry->id;
    else
        recorded.error = error;
    return recorded;
}

RenamePlan RenameModel::planToUndo() const
{
    // Not validated: a name taken meanwhile makes the move fail, and the batch rolls
    // back and says so.
    RenamePlan back;
    back.items.reserve(m_undoLog.size());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Move& m : m_undoLog)
        back.items.push_back({RenameFile{m.from, now, m.file}, m.to.lastPathComponent(), Problem::none});
    return back;
}

RenameModel::BatchOutcome RenameModel::undone(RenameEngine::ApplyResult result, const MoveList& log,
                                              Recorded marked)
{
    if (result.recovered) {
        setFiles(m_files);
        setMessage(std::move(result.recovered));
        return BatchOutcome::recovered;
    }
    if (!result.ok()) {
        setMessage(L(QStringLiteral("Không hoàn tác được: %@"), {result.error->errorDescription()}));
        return outcomeOf(*result.error);
    }

    qsizetype count = qsizetype(log.size());
    QHash<FileUrl, FileUrl> moved;
    moved.reserve(count);
    for (const Move& m : log)
        moved.insert(m.from, m.to);
    setFiles(relocated(m_files, moved));
    QString message = LN(QStringLiteral("Đã trả lại tên cũ cho %d file."), count);
    if (marked.error)
        message += u'\n' + L(QStringLiteral("Không ghi được lịch sử đổi tên: %@"), {*marked.error});
    setMessage(std::move(message));
    setUndoLog({});
    if (marked.id)
        emit historyChanged();
    return BatchOutcome::done;
}

RenameModel::BatchOutcome RenameModel::undoneFromHistory(RenameEngine::History::UndoResult result)
{
    setMessage(result.message());
    if (result.refused())
        return BatchOutcome::refused;
    if (result.batch.recovered) {
        setFiles(m_files);
        return BatchOutcome::recovered;
    }
    if (result.batch.error)
        return outcomeOf(*result.batch.error);
    QHash<FileUrl, FileUrl> moved;
    moved.reserve(qsizetype(result.returned.size()));
    for (const Move& m : result.returned)
        moved.insert(m.from, m.to);
    setFiles(relocated(m_files, moved));
    // Those files are back: the window's undo of that batch has nothing left to do.
    if (m_undoLogEntry == result.id)
        setUndoLog({});
    emit historyChanged();
    return result.partial() ? BatchOutcome::partial : BatchOutcome::done;
}

namespace
{

// Marks the undo log's entry undone once its files are back.
RenameModel::Recorded markUndone(const RenameEngine::ApplyResult& result, const std::optional<QString>& entry)
{
    RenameModel::Recorded marked;
    if (!entry || !result.ok())
        return marked;
    QString error;
    if (RenameEngine::History::markUndone(*entry, &error))
        marked.id = entry;
    else
        marked.error = error;
    return marked;
}

} // namespace

RenameModel::BatchOutcome RenameModel::apply()
{
    if (m_batchRunning)
        return BatchOutcome::blocked;
    BatchOutcome refused = BatchOutcome::nothingToDo;
    std::optional<RenamePlan> current = planToApply(&refused);
    if (!current)
        return refused;
    RenameEngine::ApplyResult result = RenameEngine::apply(*current, m_batchLockWait);
    Recorded recorded = record(result);
    return applied(std::move(result), std::move(recorded));
}

RenameModel::BatchOutcome RenameModel::undo()
{
    if (m_batchRunning)
        return BatchOutcome::blocked;
    if (m_undoLog.empty())
        return BatchOutcome::nothingToDo;
    const MoveList log = m_undoLog;
    RenameEngine::ApplyResult result = RenameEngine::apply(planToUndo(), m_batchLockWait);
    Recorded marked = markUndone(result, m_undoLogEntry);
    return undone(std::move(result), log, std::move(marked));
}

RenameModel::BatchOutcome RenameModel::undoFromHistory(const QString& id)
{
    if (m_batchRunning)
        return BatchOutcome::blocked;
    return undoneFromHistory(RenameEngine::History::undo(id, m_batchLockWait));
}

void RenameModel::startApply()
{
    if (m_batchRunning)
        return;
    std::optional<RenamePlan> current = planToApply();
    if (!current)
        return;
    runBatch([this, plan = std::move(*current), wait = m_batchLockWait]() -> std::function<void()> {
        RenameEngine::ApplyResult result = RenameEngine::apply(plan, wait);
        Recorded recorded = record(result);
        return [this, result = std::move(result), recorded = std::move(recorded)]() mutable {
            applied(std::move(result), std::move(recorded));
        };
    });
}

void RenameModel::startUndo()
{
    if (m_batchRunning || m_undoLog.empty())
        return;
    runBatch([this, plan = planToUndo(), log = m_undoLog, entry = m_undoLogEntry,
              wait = m_batchLockWait]() -> std::function<void()> {
        RenameEngine::ApplyResult result = RenameEngine::apply(plan, wait);
        Recorded marked = markUndone(result, entry);
        return [this, result = std::move(result), log, marked = std::move(marked)]() mutable {
            undone(std::move(result), log, std::move(marked));
        };
    });
}

void RenameModel::startUndoFromHistory(const QString& id)
{
    if (m_batchRunning)
        return;
    runBatch([this, id, wait = m_batchLockWait]() -> std::function<void()> {
        RenameEngine::History::UndoResult result = RenameEngine::History::undo(id, wait);
        return [this, result = std::move(result)]() mutable { undoneFromHistory(std::move(result)); };
    });
}

// The moves run on a thread of their own; the outcome comes back to the main thread
// as a queued call, so that every change of state stays there.
void RenameModel::runBatch(std::function<std::function<void()>()> work)
{
    m_batchRunning = true;
    emit batchRunningChanged();
    m_batch.start([this, work = std::move(work)]() mutable {
        std::function<void()> finish = work();
        QMetaObject::invokeMethod(
            this,
            [this, finish = std::move(finish)]() mutable {
                m_batch.wait();
                m_batchRunning = false;
                finish();
                emit batchRunningChanged();
            },
            Qt::QueuedConnection);
    });
}

void RenameModel::waitForBatch()
{
    if (!m_batchRunning)
        return;
    m_batch.wait();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void RenameModel::setBatchLockWait(std::chrono::milliseconds wait)
{
    m_batchLockWait = wait;
}

void RenameModel::recoverInterruptedBatch()
{
    if (std::optional<QString> message = RenameEngine::BatchJournal::recoverInterruptedBatch())
        setMessage(std::move(message));
}
