// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Parallel.h"
#include "core/RenameEngine.h"
#include "files/BatchMove.h"
#include "files/Collection.h"
#include "files/HistoryUndo.h"

#include <QObject>
#include <QSet>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// The renaming state of the running application: the file list, the rules, the
// order, the status message, the undo log and the busy flag of adding. Every
// assignment of one of the six properties emits its change signal, also when the
// value does not change. Main thread only.
class RenameModel : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype maxFilesPerAdd = 20000;

    static RenameModel& shared();
    explicit RenameModel(QObject* parent = nullptr);
    ~RenameModel() override;

    const std::vector<RenameFile>& files() const { return m_files; }
    void setFiles(std::vector<RenameFile> files);
    const RenameRules& rules() const { return m_rules; }
    void setRules(const RenameRules& rules);
    SortOrder order() const { return m_order; }
    void setOrder(SortOrder order);
    const std::optional<QString>& message() const { return m_message; }
    void setMessage(std::optional<QString> message);
    const MoveList& undoLog() const { return m_undoLog; }
    void setUndoLog(MoveList log);
    bool loading() const { return m_loading; }
    void setLoading(bool loading);

    // The files in the chosen order, named by the rules, checked; computed on each read.
    RenamePlan plan() const;
    // What plans keep for the next plan of the same list; empty once the list is.
    const PlanCache& planCache() const { return m_planCache; }

    void remove(const FileUrl& url);
    void clear();
    void resetRules();

    // Returns at once; the files are collected on a worker thread and merged later.
    void add(const std::vector<FileUrl>& urls);
    // What the last add that was merged could not take: the folders it could not list
    // (each named in the message too), and how many new files the limit left out.
    struct AddReport {
        std::vector<QString> unreadable;
        qsizetype leftOut = 0;
    };
    const AddReport& lastAdd() const { return m_lastAdd; }
    // Shows the open panel (through the installed chooser) and adds what was chosen.
    void chooseFiles();
    // How a batch ended, for callers that report more than the message (the
    // command-line program's exit status). `recovered`: an interrupted batch was
    // rolled back first and this one did not run.
    // `refused`: an undo from the history that moved nothing (see History::UndoResult);
    // `partial`: one that left some files alone.
    enum class BatchOutcome { nothingToDo, blocked, done, rolledBack, stranded, recovered, refused, partial };
    // Run the batch move on the calling thread and return when it is over (the
    // command-line program, tests). Nothing happens while a batch runs in the
    // background (blocked).
    BatchOutcome apply();
    BatchOutcome undo();
    // The same batch moves on a worker thread: they return at once, the window stays
    // responsive, and the outcome (files, undo log, rules, message) arrives on the main
    // thread's queue. batchRunning() holds from the start until that outcome is taken.
    void startApply();
    void startUndo();
    bool batchRunning() const { return m_batchRunning; }

    // Every successful batch is kept in the rename history (on by default), so that it
    // can be undone later, also by another run; the undo log's batch is marked undone
    // there when undo() brings it back.
    void setKeepsHistory(bool keeps) { m_keepsHistory = keeps; }
    // The history entry of the batch in the undo log, when it was recorded.
    const std::optional<QString>& undoLogEntry() const { return m_undoLogEntry; }
    // Undoes the batch of the history with this id: on the calling thread, or on a
    // worker thread like startUndo(). The undo log is emptied when it holds that batch.
    BatchOutcome undoFromHistory(const QString& id);
    void startUndoFromHistory(const QString& id);
    // What became of writing a batch's entry in the history: its id, or the reason it
    // could not be written.
    struct Recorded {
        std::optional<QString> id;
        std::optional<QString> error;
    };
    // Blocks until the batch in flight has ended and takes its outcome (tests, exit).
    void waitForBatch();
    // How long apply and undo wait for a batch of another window or program to end
    // before they fail with a message, before any move. None by default: the window
    // must never wait on its main thread.
    void setBatchLockWait(std::chrono::milliseconds wait);

    // Rolls back a batch that an earlier run left unfinished (see BatchJournal) and
    // tells the user through `message`. Call once at start, before any file is shown.
    void recoverInterruptedBatch();

    // Blocks until every collection in flight has posted its result to the main
    // thread's queue (for tests and an orderly exit; the results still need the
    // event loop to be merged).
    static void waitForCollections();

    static RenameEngine::Collected
    collect(const std::vector<FileUrl>& urls, const QSet<FileUrl>& excluding,
            RenameEngine::Dating dating = RenameEngine::Dating::read,
            RenameEngine::SubFolders subFolders = RenameEngine::SubFolders::skip);
    // Whether folders added from now on give the files of their sub-folders too (off
    // by default: a folder gives its own files only).
    bool includesSubFolders() const { return m_includesSubFolders; }
    void setIncludesSubFolders(bool include);
    // Whether adding reads the files' dates (by default it does). A caller that sets
    // rules and order once, neither naming nor ordering by date (the command-line
    // program), spares the reads; the dates of files added meanwhile stay invalid.
    void setReadsDates(bool reads) { m_readsDates = reads; }

    // The open panel lives in the application layer; it installs itself here. The
    // chooser gets the panel's message and answers the chosen URLs, or nothing when
    // the user cancelled.
    using Chooser = std::function<std::optional<std::vector<FileUrl>>(const QString& message)>;
    static void setChooser(Chooser chooser);

signals:
    void filesChanged();
    void rulesChanged();
    void orderChanged();
    void messageChanged();
    void undoLogChanged();
    void loadingChanged();
    void batchRunningChanged();
    // The rename history changed on disk (a batch recorded, an entry undone).
    void historyChanged();
    void includesSubFoldersChanged();

private:
    void mergeCollected(RenameEngine::Collected collected);
    std::optional<RenamePlan> planToApply(BatchOutcome* refused = nullptr);
    BatchOutcome applied(RenameEngine::ApplyResult result, Recorded recorded);
    Recorded record(const RenameEngine::ApplyResult& result) const;
    BatchOutcome undoneFromHistory(RenameEngine::History::UndoResult result);
    RenamePlan planToUndo() const;
    BatchOutcome undone(RenameEngine::ApplyResult result, const MoveList& log, Recorded marked);
    // The work runs on a thread of its own and returns what the main thread then does.
    void runBatch(std::function<std::function<void()>()> work);

    std::vector<RenameFile> m_files;
    RenameRules m_rules;
    SortOrder m_order = SortOrder::added;
    std::optional<QString> m_message;
    MoveList m_undoLog;
    std::optional<QString> m_undoLogEntry;
    bool m_keepsHistory = true;
    bool m_loading = false;
    AddReport m_lastAdd;
    bool m_readsDates = true;
    bool m_includesSubFolders = false;
    std::chrono::milliseconds m_batchLockWait{0};
    bool m_batchRunning = false;
    Parallel::Task m_batch;

    // The ordered list depends on files and order only, so typing in the rules panel
    // re-reads it instead of sorting 20,000 names on every keystroke.
    mutable std::optional<std::vector<RenameFile>> m_sorted;
    // The list's keys and its folders' listings, which typing in the rules panel
    // does not change either.
    mutable PlanCache m_planCache;
};
