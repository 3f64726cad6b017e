// SPDX-License-Identifier: GPL-3.0-or-later
// A phone's camera roll by date with numbering where names collide and companions
// kept with their photo: the whole plan, and the grouping of companions alone, which
// must stay a small part of it.
#include "core/Companions.h"
#include "core/RenameEngine.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{

struct Roll {
    std::unique_ptr<QTemporaryDir> dir;
    std::vector<RenameFile> files;
};

// Empty files named as a phone names them: photos in bursts of five in one second,
// every third photo a Live Photo (HEIC and MOV), every tenth a raw beside a JPEG with
// an XMP, AAE edits, screenshots and videos. Made once per size.
const Roll& roll(int count)
{
    static std::map<int, Roll> made;
    Roll& roll = made[count];
    if (roll.dir)
        return roll;
    roll.dir = std::make_unique<QTemporaryDir>();
    const QDateTime start(QDate(2024, 7, 1), QTime(1, 0), Qt::UTC);
    auto add = [&](const QString& name, qint64 second) {
        const QString path = roll.dir->path() + u'/' + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            roll.files.push_back(
                {FileUrl::fromPath(path), start.addSecs(second), std::nullopt, DateSource::exif});
    };
    for (int i = 0; int(roll.files.size()) < count; ++i) {
        const QString stem = QStringLiteral("IMG_%1").arg(i, 5, 10, QLatin1Char('0'));
        const qint64 second = qint64(i / 5) * 7; // bursts of five
        switch (i % 10) {
        case 0: // raw + JPEG + XMP
            add(stem + QStringLiteral(".JPG"), second);
            add(stem + QStringLiteral(".DNG"), second + 1);
            add(stem + QStringLiteral(".xmp"), second + 3600);
            break;
        case 1:
        case 4:
        case 7: // Live Photo
            add(stem + QStringLiteral(".HEIC"), second);
            add(stem + QStringLiteral(".MOV"), second + 1);
            break;
        case 5:
            add(stem + QStringLiteral(".HEIC"), second);
            add(stem + QStringLiteral(".AAE"), second + 60);
            break;
        case 8:
            add(QStringLiteral("Screenshot_%1.PNG").arg(i), second);
            break;
        case 9:
            add(QStringLiteral("VID_%1.MP4").arg(i), second);
            break;
        default:
            add(stem + QStringLiteral(".HEIC"), second);
        }
    }
    roll.files.resize(size_t(count));
    return roll;
}

RenameRules photoRules(bool options)
{
    RenameRules rules;
    rules.useDateName = true;
    rules.fixDuplicates = options;
    rules.companions = options;
    return rules;
}

void planRoll(benchmark::State& state, bool options)
{
    const std::vector<RenameFile>& files = roll(int(state.range(0))).files;
    const RenameRules rules = photoRules(options);
    for (auto _ : state)
        benchmark::DoNotOptimize(RenameEngine::plan(files, rules));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void groupRoll(benchmark::State& state)
{
    const std::vector<RenameFile>& files = roll(int(state.range(0))).files;
    for (auto _ : state)
        benchmark::DoNotOptimize(Companions::leads(files));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

const bool registered = [] {
    for (bool options : {false, true})
        benchmark::RegisterBenchmark(options ? "photos/plan/both-options" : "photos/plan/neither", planRoll,
                                     options)
            ->Arg(2000)
            ->Arg(20000)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    benchmark::RegisterBenchmark("photos/companions/grouping", groupRoll)
        ->Arg(2000)
        ->Arg(20000)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    return true;
}();

} // namespace
