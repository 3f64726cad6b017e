// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace Parallel
{

// How many threads a job of `count` items is worth, when each thread should get at
// least `minPerThread` items (starting a thread costs tens of microseconds).
inline int threadsFor(qsizetype count, qsizetype minPerThread)
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype byWork = count / std::max<qsizetype>(1, minPerThread);
    return int(std::clamp<qsizetype>(byWork, 1, std::min<qsizetype>(hardware, 8)));
}

// Calls job(begin, end, part) for `parts` contiguous slices of [0, count), the first on
// the calling thread, and returns when all are done. Each slice writes only its own
// indices, so the result does not depend on how the work was split.
template <typename Job> void forEachSlice(qsizetype count, int parts, Job&& job)
{
    if (parts <= 1 || count < 2) {
        job(qsizetype(0), count, 0);
        return;
    }
    auto bound = [&](int part) { return count * part / parts; };
    std::vector<std::thread> workers;
    workers.reserve(size_t(parts - 1));
    for (int part = 1; part < parts; ++part)
        workers.emplace_back(
            [&job, begin = bound(part), end = bound(part + 1), part] { job(begin, end, part); });
    job(qsizetype(0), bound(1), 0);
    for (std::thread& worker : workers)
        worker.join();
}

// Sorts [first, last) by `less`, which must order every two items (ties broken, say
// by position) so that the result does not depend on the split: with two parts, each
// half on a thread of its own, then the halves merged. Where no second thread can be
// had, on this thread alone.
template <typename It, typename Less> void sortInParts(It first, It last, Less less, int parts)
{
    if (parts >= 2 && last - first >= 2) {
        const It middle = first + (last - first) / 2;
        try {
            forEachSlice(2, 2, [&](qsizetype begin, qsizetype, int) {
                if (begin == 0)
                    std::sort(first, middle, less);
                else
                    std::sort(middle, last, less);
            });
            std::inplace_merge(first, middle, last, less);
            return;
        } catch (const std::system_error&) {
            // no thread was started: the whole range is sorted below
        }
    }
    std::sort(first, last, less);
}

} // namespace Parallel
