// SPDX-License-Identifier: GPL-3.0-or-later
// One keystroke in the "find" field of a window listing many files, until the table
// has repainted: the plan is computed, handed to the table and the footer, and the
// visible rows are painted. And the heap the window and the model hold per file.
#include "app/MainWindow.h"
#include "app/PlanTableModel.h"
#include "app/PreviewTable.h"
#include "model/RenameModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{

// Real files, so that the plan's check of taken names goes to the disk as in use.
const std::vector<RenameFile>& sampleFiles(int count)
{
    static std::map<int, std::vector<RenameFile>> made;
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    auto it = made.find(count);
    if (it != made.end())
        return it->second;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    const QDir dir(dirs.back()->path());
    std::vector<RenameFile> files;
    files.reserve(static_cast<size_t>(count));
    const QDateTime date = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        const QString path =
            dir.filePath(QStringLiteral("IMG_%1 Đà Lạt.JPG").arg(i, 6, 10, QLatin1Char('0')));
        QFile(path).open(QIODevice::WriteOnly);
        files.push_back({FileUrl::fromPath(path), date});
    }
    return made.emplace(count, std::move(files)).first->second;
}

size_t heapInUse()
{
#ifdef __GLIBC__
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

void sendKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void BM_FindKeystroke(benchmark::State& state)
{
    RenameModel model;
    MainWindow window(model);
    window.resize(1100, 700);
    window.show();
    model.setFiles(sampleFiles(static_cast<int>(state.range(0))));
    QCoreApplication::processEvents();
    auto* find = window.findChild<QLineEdit*>(QStringLiteral("findField"));
    auto* table = window.findChild<QTableView*>(QStringLiteral("previewTable"));
    find->setFocus();
    bool typed = false;
    for (auto _ : state) {
        // Alternate a letter and its deletion so every keystroke changes the names.
        if (typed)
            sendKey(find, Qt::Key_Backspace, QString());
        else
            sendKey(find, Qt::Key_I, QStringLiteral("i"));
        typed = !typed;
        QCoreApplication::processEvents();
        window.refreshNow();
        table->viewport()->repaint();
    }
    state.counters["rows"] = static_cast<double>(table->model()->rowCount());
}

// The window's own share of a keystroke: a plan computed beforehand is handed to the
// table, which updates and repaints. Two plans alternate so that every round changes
// the names.
void BM_TableHandOver(benchmark::State& state)
{
    const std::vector<RenameFile>& files = sampleFiles(static_cast<int>(state.range(0)));
    RenameRules edited;
    edited.find = QStringLiteral("IMG_");
    const std::array<RenamePlan, 2> plans{RenameEngine::plan(files, RenameRules()),
                                          RenameEngine::plan(files, edited)};
    PlanTableModel model;
    PreviewTable table(&model);
    table.resize(800, 600);
    table.show();
    model.setPlan(plans[0]);
    QCoreApplication::processEvents();
    size_t round = 0;
    for (auto _ : state) {
        RenamePlan plan = plans[++round % 2];
        model.setPlan(std::move(plan));
        table.viewport()->repaint();
    }
}

// The heap the program holds for every listed file: the window open on a folder of
// files added through the model (their dates read as in use), a few keystrokes in
// the find field, then the list cleared. Counted by the allocator, so the figures are
// the bytes in use, not the pages the process keeps.
void BM_MemoryPerFile(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    for (int i = 0; i < count; ++i)
        QFile(dir.filePath(QStringLiteral("IMG_%1 Đà Lạt.JPG").arg(i, 6, 10, QLatin1Char('0'))))
            .open(QIODevice::WriteOnly);
    double perFile = 0, afterClear = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        {
            RenameModel model;
            MainWindow window(model);
            window.resize(1100, 700);
            window.show();
            QCoreApplication::processEvents();
            const size_t empty = heapInUse();
            model.add({FileUrl::fromPath(dir.path())});
            RenameModel::waitForCollections();
            QCoreApplication::processEvents();
            auto* find = window.findChild<QLineEdit*>(QStringLiteral("findField"));
            find->setFocus();
            for (const char* key : {"i", "m", "g"}) {
                sendKey(find, Qt::Key_A, QString::fromLatin1(key));
                QCoreApplication::processEvents();
                window.refreshNow();
            }
            perFile = double(heapInUse() - empty) / count;
            model.clear();
            QCoreApplication::processEvents();
            window.refreshNow();
            afterClear = (double(heapInUse()) - double(empty)) / count;
        }
        benchmark::DoNotOptimize(before);
    }
    state.counters["bytes_per_file"] = perFile;
    state.counters["bytes_per_file_after_clear"] = afterClear;
}

} // namespace

BENCHMARK(BM_MemoryPerFile)
    ->Name("window/memory_per_file")
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableHandOver)
    ->Name("window/table_hand_over")
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindKeystroke)
    ->Name("window/find_keystroke")
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
