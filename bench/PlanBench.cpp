// SPDX-License-Identifier: GPL-3.0-or-later
// The preview computation itself: the files put in order, a new name built for each
// and every new name checked against the list and the disk, as every read of the plan
// does. Real files in a temporary folder, so that the existence checks reach the disk.
//
// Two moments of the preview: the first plan of a list not seen before (put in order,
// nothing kept), and the plan after a keystroke in the rules panel (the list's order
// and its plan cache kept by the model from the plan before).
#include "core/NameBuilder.h"
#include "core/NameValidation.h"
#include "core/RenameEngine.h"
#include "platform/Text.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{

struct Fixture {
    std::unique_ptr<QTemporaryDir> dir;
    std::vector<RenameFile> files;      // dates in UTC
    std::vector<RenameFile> localDates; // the same instants as local-time values
};

// `count` empty files of one folder, in the order a user might add them: camera
// names, Vietnamese names with accents (every third of them stored decomposed, as
// macOS file systems hand them over), and dates of a few shooting days, not in
// name order. Made once per size.
const Fixture& filesOnDisk(int count)
{
    static std::map<int, Fixture> made;
    Fixture& fixture = made[count];
    if (fixture.dir)
        return fixture;
    fixture.dir = std::make_unique<QTemporaryDir>();
    const QString folder = fixture.dir->path();
    const QStringList stems = {QStringLiteral("IMG_%1"),
                               QStringLiteral("DSC%1"),
                               QStringLiteral("Ảnh đẹp Đà Lạt %1"),
                               QStringLiteral("IMG_%1"),
                               QStringLiteral("Chuyến đi biển Nha Trang %1"),
                               QStringLiteral("P%1"),
                               QStringLiteral("Sinh nhật bé Hà %1")};
    const QStringList extensions = {QStringLiteral("JPG"), QStringLiteral("jpg"), QStringLiteral("HEIC"),
                                    QStringLiteral("png")};
    const QDateTime start(QDate(2024, 7, 1), QTime(1, 0), Qt::UTC);
    fixture.files.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        QString name = stems[i % stems.size()].arg(i, 5, 10, QLatin1Char('0')) + u'.' +
                       extensions[i % extensions.size()];
        if (i % 3 == 0)
            name = Text::nfd(name);
        const QString path = folder + u'/' + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            break;
        // Several cameras over a few days: dates interleave across the names.
        const qint64 seconds = qint64(i % 7) * 86400 + qint64((i * 7919) % count) * 3;
        fixture.files.push_back({FileUrl::fromPath(path), start.addSecs(seconds)});
        fixture.localDates.push_back({FileUrl::fromPath(path), start.addSecs(seconds).toLocalTime()});
    }
    return fixture;
}

RenameRules defaultRules()
{
    return RenameRules();
}

RenameRules editedRules()
{
    RenameRules rules;
    rules.find = QStringLiteral("img_");
    rules.replace = QStringLiteral("Ảnh ");
    rules.numbering = true;
    rules.numberDigits = 5;
    rules.caseStyle = CaseStyle::title;
    rules.removeAccents = true;
    rules.spaces = SpaceStyle::dash;
    return rules;
}

// A regular expression with two groups that reorders every name of the fixture.
RenameRules regexRules()
{
    RenameRules rules;
    rules.useRegex = true;
    rules.find = QStringLiteral("^(\\w+?)_(\\d+)");
    rules.replace = QStringLiteral("$2 $1");
    return rules;
}

RenameRules dateRules()
{
    RenameRules rules;
    rules.useDateName = true;
    return rules;
}

// Local-time dates cost a time-zone conversion each time their instant is read (with
// TZ unset, glibc checks /etc/localtime on every conversion); UTC dates cost nothing.
void runFirstPlan(benchmark::State& state, RenameRules (*makeRules)(), SortOrder order, bool localDates)
{
    const Fixture& fixture = filesOnDisk(int(state.range(0)));
    const std::vector<RenameFile>& files = localDates ? fixture.localDates : fixture.files;
    const RenameRules rules = makeRules();
    RenameEngine::plan(RenameEngine::sorted(files, order), rules); // warm the disk cache and ICU
    qsizetype problems = 0;
    for (auto _ : state) {
        PlanCache cache;
        RenamePlan plan = RenameEngine::plan(RenameEngine::sorted(files, order), rules, &cache);
        problems = plan.problemCount();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["files"] = double(files.size());
    state.counters["problems"] = double(problems);
}

// After a keystroke the rules are new but the list, its order and its cache are as the
// plan before left them. Each round's rules differ from the last round's (the number
// start, which these rules do not show, goes back and forth), so that the last plan's
// answers are never taken again, as after a real keystroke.
void runKeystroke(benchmark::State& state, RenameRules (*makeRules)(), SortOrder order, bool localDates)
{
    const Fixture& fixture = filesOnDisk(int(state.range(0)));
    const std::vector<RenameFile> ordered =
        RenameEngine::sorted(localDates ? fixture.localDates : fixture.files, order);
    RenameRules rules = makeRules();
    PlanCache cache;
    RenameEngine::plan(ordered, rules, &cache);
    qsizetype problems = 0;
    for (auto _ : state) {
        rules.numberStart = rules.numberStart == 1 ? 2 : 1;
        RenamePlan plan = RenameEngine::plan(ordered, rules, &cache);
        problems = plan.problemCount();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["files"] = double(ordered.size());
    state.counters["problems"] = double(problems);
}

// The stages apart, on one thread, to see where a plan's time goes.
void runNames(benchmark::State& state, RenameRules (*makeRules)())
{
    const std::vector<RenameFile>& files = filesOnDisk(int(state.range(0))).files;
    const RenameRules rules = makeRules();
    for (auto _ : state) {
        NameBuilder builder(rules);
        for (size_t i = 0; i < files.size(); ++i)
            benchmark::DoNotOptimize(builder.newName(files[i], qint64(i)));
    }
}

void runCheck(benchmark::State& state, RenameRules (*makeRules)(), bool kept)
{
    const std::vector<RenameFile>& files = filesOnDisk(int(state.range(0))).files;
    std::vector<QString> names;
    for (const RenamePlan::Item& item : RenameEngine::plan(files, makeRules()).items)
        names.push_back(item.newName);
    PlanCache cache;
    NameValidation::check(files, names, &cache);
    for (auto _ : state)
        benchmark::DoNotOptimize(NameValidation::check(files, names, kept ? &cache : nullptr));
}

void runSort(benchmark::State& state, SortOrder order)
{
    const std::vector<RenameFile>& files = filesOnDisk(int(state.range(0))).files;
    for (auto _ : state)
        benchmark::DoNotOptimize(RenameEngine::sorted(files, order));
}

void registerAll()
{
    struct Variant {
        const char* name;
        RenameRules (*rules)();
    };
    const Variant variants[] = {
        {"default", defaultRules}, {"edited", editedRules}, {"date", dateRules}, {"regex", regexRules}};
    const std::pair<const char*, SortOrder> orders[] = {
        {"added", SortOrder::added}, {"name", SortOrder::name}, {"date", SortOrder::date}};
    auto add = [](const std::string& name, RenameRules (*rules)(), SortOrder order, bool localDates) {
        using Run = void (*)(benchmark::State&, RenameRules(*)(), SortOrder, bool);
        const std::pair<const char*, Run> moments[] = {{"first", runFirstPlan}, {"keystroke", runKeystroke}};
        for (const auto& [moment, run] : moments)
            benchmark::RegisterBenchmark((name + '/' + moment).c_str(), run, rules, order, localDates)
                ->Arg(20000)
                ->Arg(100000)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
    };
    for (const Variant& variant : variants)
        for (const auto& [orderName, order] : orders)
            add(std::string("plan/") + variant.name + '/' + orderName, variant.rules, order, false);
    add("plan/date/added/local-dates", dateRules, SortOrder::added, true);
    for (const Variant& variant : variants) {
        benchmark::RegisterBenchmark((std::string("plan-stage/names/") + variant.name).c_str(), runNames,
                                     variant.rules)
            ->Arg(20000)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        for (bool kept : {false, true})
            benchmark::RegisterBenchmark(
                (std::string("plan-stage/check/") + variant.name + (kept ? "/kept" : "/afresh")).c_str(),
                runCheck, variant.rules, kept)
                ->Arg(20000)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
    }
    for (const auto& [orderName, order] : orders)
        benchmark::RegisterBenchmark((std::string("plan-stage/sort/") + orderName).c_str(), runSort, order)
            ->Arg(20000)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    add("plan/default/date/local-dates", defaultRules, SortOrder::date, true);
}

const bool registered = (registerAll(), true);

} // namespace
