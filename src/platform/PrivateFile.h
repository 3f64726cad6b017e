// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Files that this user wrote for himself and that a later run obeys (the undo log of
// the command-line program): read only when nothing else can have put them there.
namespace PrivateFile
{

enum class Refusal {
    none,
    unreadable, // the system's error is in `error`
    notRegular, // a link, a folder, a FIFO, a device
    notOwned,   // another user's
    notPrivate, // group or others may write or read it
    tooBig,
};

struct Read {
    std::optional<QByteArray> bytes; // set when the file could be trusted
    Refusal refusal = Refusal::none;
    int error = 0; // errno for `unreadable`
};

// Reads the file at `path`: a regular file, opened without following a final link and
// without blocking (a FIFO never hangs the caller), owned by the user, mode 0600 (on a
// file system that stores no modes - FAT, exFAT, NTFS, SMB - any mode), at most
// `maxSize` bytes. With `readAtMost` not negative, only the first `readAtMost` bytes
// are read (the head of a long file), after the same checks.
Read read(const QString& path, qint64 maxSize, qint64 readAtMost = -1);

// A path a stored record may name: absolute, with no empty, "." or ".." component and
// no NUL.
bool isCleanAbsolute(const QString& path);

} // namespace PrivateFile
