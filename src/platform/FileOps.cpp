// SPDX-License-Identifier: GPL-3.0-or-later
// What every system shares; the system calls are in FileOps_posix.cpp (with
// FileOps_linux.cpp or FileOps_mac.cpp) and FileOps_win.cpp.
#include "platform/FileOps.h"

#include "platform/FileOpsDetail.h"
#include "platform/FileUrl.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

namespace
{

std::mutex g_hookLock;
FileOps::MoveHook g_hook;

std::atomic<std::int64_t> g_moveDelayMicros{0};

} // namespace

namespace FileOps::detail
{

std::optional<QString> hookVerdict(const QString& from, const QString& to)
{
    std::lock_guard guard(g_hookLock);
    if (!g_hook)
        return std::nullopt;
    return g_hook(from, to);
}

void waitMoveDelay()
{
    const std::int64_t micros = g_moveDelayMicros.load(std::memory_order_relaxed);
    if (micros > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

QString displayName(const QString& path)
{
    return NativePath::displayed(QDir::toNativeSeparators(path));
}

QString describeMove(const QString& from, const QString& to, int errorNumber)
{
    // Both names: the temporary name alone would not tell the user which file it is.
    const FileUrl f = FileUrl::fromPath(from);
    const FileUrl t = FileUrl::fromPath(to);
    QString target = t.folderPathView() == f.folderPathView() ? NativePath::displayed(t.lastPathComponent())
                                                              : displayName(to);
    return QStringLiteral("%1 → %2: %3").arg(displayName(from), target, systemText(errorNumber));
}

} // namespace FileOps::detail

namespace FileOps
{

void setMoveHookForTesting(MoveHook hook)
{
    std::lock_guard guard(g_hookLock);
    g_hook = std::move(hook);
}

QString describeError(const QString& path, int errorNumber)
{
    return QStringLiteral("%1: %2").arg(detail::displayName(path), detail::systemText(errorNumber));
}

void setMoveDelay(std::chrono::microseconds delay)
{
    g_moveDelayMicros.store(std::max<std::int64_t>(delay.count(), 0), std::memory_order_relaxed);
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept
{
    if (this != &other) {
        OpenFolder gone(std::move(*this));
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

} // namespace FileOps

FileLock::FileLock(const QString& path, Mode mode)
{
    acquire(path, mode == Mode::wait ? std::nullopt : std::optional(std::chrono::milliseconds(0)));
}

FileLock::FileLock(const QString& path, std::chrono::milliseconds wait)
{
    acquire(path, wait);
}
