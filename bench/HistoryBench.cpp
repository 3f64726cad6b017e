// SPDX-License-Identifier: GPL-3.0-or-later
// The rename history: the apply of a batch of 20,000 files with and without writing its
// entry, and the undo of that batch from the history (identity checks, the journaled
// two-phase move back, the entry written again) beside the apply. Each reports the size
// of the entry as "entryBytes".
#include "files/BatchJournal.h"
#include "files/BatchMove.h"
#include "files/History.h"
#include "files/HistoryUndo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// A folder of `count` empty files with names as long as a camera's in a folder of a
// user's pictures, and a data folder of its own.
struct HistoryFolder {
    QTemporaryDir dir;
    QString folder;
    explicit HistoryFolder(int count)
    {
        folder = dir.filePath(QStringLiteral("Pictures/2024 Đà Lạt trip/day one"));
        QDir().mkpath(folder);
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        RenameEngine::BatchJournal::setDirectory(dir.filePath(QStringLiteral("data")));
        for (int i = 0; i < count; ++i) {
            const int fd = ::open(QFile::encodeName(folder + u'/' + name("IMG_", i)).constData(),
                                  O_WRONLY | O_CREAT, 0644);
            ::close(fd);
        }
    }
    ~HistoryFolder() { RenameEngine::BatchJournal::setDirectory({}); }

    static QString name(const char* stem, int i)
    {
        return QStringLiteral("%1%2.JPG").arg(QLatin1String(stem)).arg(i, 6, 10, QLatin1Char('0'));
    }
    RenamePlan plan(int count, const char* fromStem, const char* toStem) const
    {
        RenamePlan plan;
        plan.items.reserve(size_t(count));
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < count; ++i)
            plan.items.push_back({RenameFile{FileUrl::fromPath(folder + u'/' + name(fromStem, i)), now},
                                  name(toStem, i), Problem::none});
        return plan;
    }
    // Every entry goes, so that each iteration starts from the same history.
    void clearHistory() const
    {
        QDir data(RenameEngine::History::directory());
        for (const QString& entry : data.entryList({QStringLiteral("history-*.json")}, QDir::Files))
            data.remove(entry);
    }
};

void apply(benchmark::State& state, bool record)
{
    const int count = int(state.range(0));
    HistoryFolder files(count);
    const RenamePlan forth = files.plan(count, "IMG_", "Đà Lạt 2024-05-01 ");
    const RenamePlan back = files.plan(count, "Đà Lạt 2024-05-01 ", "IMG_");
    qint64 entryBytes = 0;
    for (auto _ : state) {
        RenameEngine::ApplyResult result = RenameEngine::apply(forth);
        if (!result.ok())
            state.SkipWithError("the batch failed");
        if (record) {
            QString error;
            std::optional<RenameEngine::History::Entry> entry =
                RenameEngine::History::record(result.moves, QDateTime::currentDateTime(), &error);
            if (!entry)
                state.SkipWithError("the entry was not written");
            else
                entryBytes = QFileInfo(RenameEngine::History::pathOf(entry->id)).size();
        }
        state.PauseTiming();
        RenameEngine::apply(back);
        files.clearHistory();
        state.ResumeTiming();
    }
    state.counters["entryBytes"] = double(entryBytes);
    state.SetItemsProcessed(state.iterations() * count);
}

void applyWithoutHistory(benchmark::State& state)
{
    apply(state, false);
}

void applyWithHistory(benchmark::State& state)
{
    apply(state, true);
}

void undoFromHistory(benchmark::State& state)
{
    const int count = int(state.range(0));
    HistoryFolder files(count);
    const RenamePlan forth = files.plan(count, "IMG_", "Đà Lạt 2024-05-01 ");
    for (auto _ : state) {
        state.PauseTiming();
        RenameEngine::ApplyResult result = RenameEngine::apply(forth);
        QString error;
        std::optional<RenameEngine::History::Entry> entry =
            RenameEngine::History::record(result.moves, QDateTime::currentDateTime(), &error);
        if (!entry) {
            state.SkipWithError("the entry was not written");
            break;
        }
        state.counters["entryBytes"] = double(QFileInfo(RenameEngine::History::pathOf(entry->id)).size());
        state.ResumeTiming();
        const RenameEngine::History::UndoResult undone = RenameEngine::History::undo(entry->id, {});
        if (!undone.ok() || undone.partial())
            state.SkipWithError("the undo failed");
        state.PauseTiming();
        files.clearHistory();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(applyWithoutHistory)
    ->Name("history/apply")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(applyWithHistory)
    ->Name("history/apply+entry")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(undoFromHistory)
    ->Name("history/undo")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
