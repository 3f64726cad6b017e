// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileQuery.h"

#include <QByteArray>
#include <QString>
#include <ctime>
#include <optional>

struct stat;

// What FileQuery.cpp shares with the files of each system (FileQuery_posix.cpp,
// FileQuery_linux.cpp, FileQuery_mac.cpp, FileQuery_win.cpp): no part of the layer's
// interface.
namespace FileQueryDetail
{

// The answer the test hook gives for this entry; nothing when no hook is set or it
// leaves the entry to the file system.
std::optional<std::optional<FileIdentity>> hookedEntry(const QString& folderPath, const QString& name);

// A single name within a folder: not empty, no separator, not "." or "..".
bool isPlainName(const QString& name);

QString joined(const QString& folderPath, const QString& name);

// The family of the folder's file system as the system tells it (no test hook).
FileSystemFamily systemFileSystemFamily(const QString& folderPath);
// Whether the file system of an open file keeps permission bits, as the system tells.
bool systemStoresFileModes(int fd);

// Of each Unix (FileQuery_linux.cpp, FileQuery_mac.cpp):

// Local file systems whose folder times follow every change of their entries. Network
// file systems cache attributes and stamp with another machine's clock.
bool hasTrustworthyTimes(const QByteArray& native);

// The modification and status change times of a status, to the nanosecond.
timespec modifiedTime(const struct stat& st);
timespec changedTime(const struct stat& st);

} // namespace FileQueryDetail
