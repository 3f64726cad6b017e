// SPDX-License-Identifier: GPL-3.0-or-later
// The renaming model as the window uses it: the plan read again after every keystroke
// in the "find" field, over a list of real files in a temporary folder.
#include "files/Collection.h"
#include "model/RenameModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{

// One folder of `count` empty files with camera and Vietnamese names, made once per
// size and kept for the whole run.
const std::vector<RenameFile>& listedFiles(int count)
{
    static std::map<int, std::pair<std::unique_ptr<QTemporaryDir>, std::vector<RenameFile>>> made;
    auto& entry = made[count];
    if (!entry.first) {
        entry.first = std::make_unique<QTemporaryDir>();
        const QString folder = entry.first->path();
        const QStringList stems = {QStringLiteral("IMG_%1"), QStringLiteral("DSC%1"),
                                   QStringLiteral("Ảnh đẹp Đà Lạt %1"), QStringLiteral("Chuyến đi biển %1")};
        for (int i = 0; i < count; ++i) {
            QFile f(folder + QLatin1Char('/') + stems[i % stems.size()].arg(i, 5, 10, QLatin1Char('0')) +
                    QStringLiteral(".JPG"));
            if (!f.open(QIODevice::WriteOnly))
                return entry.second;
        }
        entry.second = RenameEngine::collectFiles({FileUrl::fromPath(folder)}, {}, count).files;
    }
    return entry.second;
}

// What typing "IMG" and deleting it again does to the rules.
const QStringList typing = {
    QStringLiteral("I"),   QStringLiteral("IM"), QStringLiteral("IMG"), QStringLiteral("IMG_"),
    QStringLiteral("IMG"), QStringLiteral("IM"), QStringLiteral("I"),   QString()};

void setUp(RenameModel& model, const benchmark::State& state)
{
    model.setFiles(listedFiles(int(state.range(0))));
    model.setOrder(SortOrder(state.range(1)));
    RenameRules rules;
    rules.replace = QStringLiteral("Ảnh ");
    model.setRules(rules);
}

void BM_PlanWhileTyping(benchmark::State& state)
{
    RenameModel model;
    setUp(model, state);
    benchmark::DoNotOptimize(model.plan()); // the first read orders the list
    RenameRules rules = model.rules();
    qsizetype key = 0;
    for (auto _ : state) {
        rules.find = typing[key++ % typing.size()];
        model.setRules(rules);
        RenamePlan plan = model.plan();
        benchmark::DoNotOptimize(plan);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlanWhileTyping)
    ->Name("model/planWhileTyping")
    ->ArgNames({"files", "order"})
    ->Args({20000, int(SortOrder::added)})
    ->Args({20000, int(SortOrder::name)})
    ->Args({20000, int(SortOrder::date)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// For comparison: the read right after the list changed, which has to order it again.
void BM_PlanAfterFilesChanged(benchmark::State& state)
{
    RenameModel model;
    setUp(model, state);
    const std::vector<RenameFile> files = model.files();
    for (auto _ : state) {
        model.setFiles(files);
        RenamePlan plan = model.plan();
        benchmark::DoNotOptimize(plan);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlanAfterFilesChanged)
    ->Name("model/planAfterFilesChanged")
    ->ArgNames({"files", "order"})
    ->Args({20000, int(SortOrder::name)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
