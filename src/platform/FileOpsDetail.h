// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// What FileOps.cpp shares with the files of each system (FileOps_posix.cpp,
// FileOps_linux.cpp, FileOps_mac.cpp, FileOps_win.cpp): no part of the layer's interface.
namespace FileOps::detail
{

// The refusal the test hook gives for this move; nothing when no hook is set.
std::optional<QString> hookVerdict(const QString& from, const QString& to);

// Waits the delay a test asked to put before every move.
void waitMoveDelay();

// The path with the system's separators, odd bytes escaped.
QString displayName(const QString& path);

// The system's own text for an error number (errno, or GetLastError() on Windows).
QString systemText(int errorNumber);

// "old → new: reason", with both names.
QString describeMove(const QString& from, const QString& to, int errorNumber);

} // namespace FileOps::detail
