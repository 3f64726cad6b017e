// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// The one way Nomira runs work on other threads. Every helper falls back to the
// calling thread when the system has no thread to give, so that work is never lost
// to a full process table; none of them throws for want of a thread.
namespace Parallel
{

// The cores the system reports, at least one.
inline int cores()
{
    // Asked once: glibc reads the count from /sys at every call, and small jobs ask often.
    static const int count = int(std::max(1u, std::thread::hardware_concurrency()));
    return count;
}

// How many threads a job of `count` items is worth, when each thread should get at
// least `minPerThread` items (starting a thread costs tens of microseconds).
inline int threadsFor(qsizetype count, qsizetype minPerThread)
{
    const qsizetype byWork = count / std::max<qsizetype>(1, minPerThread);
    return int(std::clamp<qsizetype>(byWork, 1, std::min<qsizetype>(cores(), 8)));
}

namespace Detail
{

// Starts `job` on a thread of its own; false when none could be had.
template <typename Job> bool tryStart(std::vector<std::thread>& threads, Job&& job)
{
    try {
        threads.emplace_back(std::forward<Job>(job));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace Detail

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
    std::vector<int> leftOver; // slices no thread could be had for
    for (int part = 1; part < parts; ++part)
        if (!Detail::tryStart(
                workers, [&job, begin = bound(part), end = bound(part + 1), part] { job(begin, end, part); }))
            leftOver.push_back(part);
    job(qsizetype(0), bound(1), 0);
    for (int part : leftOver)
        job(bound(part), bound(part + 1), part);
    for (std::thread& worker : workers)
        worker.join();
}

// Calls job(i) for every i in [0, count) on up to `workers` threads (this one among
// them), which take the indices in chunks as they get free: for work whose items cost
// unevenly, or that waits on a disk and gains from more requests in flight than cores.
template <typename Job> void forEachIndex(size_t count, int workers, Job&& job, size_t chunk = 16)
{
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (;;) {
            const size_t start = next.fetch_add(chunk);
            if (start >= count)
                return;
            const size_t end = std::min(count, start + chunk);
            for (size_t i = start; i < end; ++i)
                job(i);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < workers && size_t(i) * chunk < count; ++i)
        if (!Detail::tryStart(threads, work))
            break; // the threads running share the rest
    work();
    for (std::thread& thread : threads)
        thread.join();
}

// Sorts [first, last) by `less`, which must order every two items (ties broken, say
// by position) so that the result does not depend on the split: with two parts, each
// half on a thread of its own, then the halves merged.
template <typename It, typename Less> void sortInParts(It first, It last, Less less, int parts)
{
    if (parts < 2 || last - first < 2) {
        std::sort(first, last, less);
        return;
    }
    const It middle = first + (last - first) / 2;
    forEachSlice(2, 2, [&](qsizetype begin, qsizetype, int) {
        if (begin == 0)
            std::sort(first, middle, less);
        else
            std::sort(middle, last, less);
    });
    std::inplace_merge(first, middle, last, less);
}

// One job started on a thread of its own, joined by wait() or the destructor. Where no
// thread can be had, the job runs at start(), on the caller's thread.
class Task
{
public:
    Task() = default;
    ~Task() { wait(); }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    template <typename Job> void start(Job&& job)
    {
        wait();
        // Shared, so that the job is still there to run here if no thread starts.
        auto shared = std::make_shared<std::decay_t<Job>>(std::forward<Job>(job));
        std::vector<std::thread> one;
        if (Detail::tryStart(one, [shared] { (*shared)(); }))
            m_thread = std::move(one.front());
        else
            (*shared)();
    }
    void wait()
    {
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

// Jobs that outlive their caller: each on a thread of its own, detached, counted so
// that waitForDone() can block until all have ended. A group that may still have jobs
// at exit is never destroyed, so that the exit does not wait for them.
class Group
{
public:
    template <typename Job> void start(Job&& job)
    {
        {
            std::lock_guard guard(m_lock);
            ++m_running;
        }
        auto shared = std::make_shared<std::decay_t<Job>>(std::forward<Job>(job));
        auto counted = [this, shared] {
            (*shared)();
            std::lock_guard guard(m_lock);
            if (--m_running == 0)
                m_idle.notify_all();
        };
        std::vector<std::thread> one;
        if (Detail::tryStart(one, counted))
            one.front().detach();
        else
            counted();
    }
    void waitForDone()
    {
        std::unique_lock guard(m_lock);
        m_idle.wait(guard, [this] { return m_running == 0; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_idle;
    int m_running = 0;
};

} // namespace Parallel
