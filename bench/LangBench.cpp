// SPDX-License-Identifier: GPL-3.0-or-later
// Text lookups run for every label and every row's problem text on each redraw:
// they must stay one hash lookup under the lock, with no allocation beyond the
// returned text.
#include "language/Lang.h"

#include <benchmark/benchmark.h>

namespace
{

void installEnglish()
{
    QHash<QString, QString> table;
    for (int i = 0; i < 200; ++i)
        table.insert(QStringLiteral("Khoá %1").arg(i), QStringLiteral("Key %1").arg(i));
    table.insert(QStringLiteral("Tên quá dài"), QStringLiteral("Name is too long"));
    table.insert(QStringLiteral("%d/%d file sẽ đổi tên"), QStringLiteral("%d of %d files will be renamed"));
    table.insert(QStringLiteral("%d tên cần sửa#one"), QStringLiteral("%d name to fix"));
    Lang::shared().install(QStringLiteral("en"), table);
}

void lookup_found(benchmark::State& state)
{
    installEnglish();
    const QString key = QStringLiteral("Tên quá dài");
    for (auto _ : state)
        benchmark::DoNotOptimize(L(key));
    Lang::shared().install(QStringLiteral("vi"), {});
}
BENCHMARK(lookup_found);

void lookup_missing(benchmark::State& state)
{
    installEnglish();
    const QString key = QStringLiteral("Không có trong bảng");
    for (auto _ : state)
        benchmark::DoNotOptimize(L(key));
    Lang::shared().install(QStringLiteral("vi"), {});
}
BENCHMARK(lookup_missing);

void lookup_formatted(benchmark::State& state)
{
    installEnglish();
    const QString key = QStringLiteral("%d/%d file sẽ đổi tên");
    for (auto _ : state)
        benchmark::DoNotOptimize(L(key, {3, 20000}));
    Lang::shared().install(QStringLiteral("vi"), {});
}
BENCHMARK(lookup_formatted);

void lookup_singular(benchmark::State& state)
{
    installEnglish();
    const QString key = QStringLiteral("%d tên cần sửa");
    for (auto _ : state)
        benchmark::DoNotOptimize(LN(key, 1));
    Lang::shared().install(QStringLiteral("vi"), {});
}
BENCHMARK(lookup_singular);

} // namespace
