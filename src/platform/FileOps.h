// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileQuery.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// File system services of the batch move, the journal and the collection.
//
// Every failure carries the operating system's own text for the error with the
// file's name in it, ready to be shown as it stands.
namespace FileOps
{

// Renames `from` to `to` and never replaces anything at `to`: the move fails when
// an item exists there. Where the file system refuses the no-replace flag, a hard
// link followed by removing the old name gives the same guarantee; a folder on such
// a file system cannot be moved and fails with a clear error. Where it refuses hard
// links as well (FAT and exFAT through FUSE), a plain rename checked just before by
// a look at the target (see checkedRename in the source for its one small window).
bool moveItem(const QString& from, const QString& to, QString* error);

// Identity of a file on its volume, from the entry itself (links not followed): two
// names with the same identity are one file.
struct EntryId {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const EntryId&, const EntryId&) = default;
};

// A folder held open by a batch, so that each move names its files relative to it
// instead of the kernel walking the whole path again. Moves through it stay in the
// folder that was opened, even if its path is renamed or replaced meanwhile. Not
// open where the system has no such handles (Windows) or the folder cannot be opened.
class OpenFolder
{
public:
    OpenFolder() = default;
    explicit OpenFolder(const char* nativePath);
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int handle() const { return m_fd; }
    // The identity of the folder held, so that a folder found at the same path later
    // can be told from another one made or linked there meanwhile.
    std::optional<EntryId> id() const;
    // The identity of the entry `nativeName` in the folder, links not followed;
    // nothing when there is none (or the folder is not open).
    std::optional<EntryId> entryId(const char* nativeName) const;
    // Removes the entry `nativeName` (not a folder) from the folder.
    bool removeEntry(const char* nativeName) const;

private:
    int m_fd = -1;
};

// The same move with both paths also given as the bytes the system knows them by
// (what NativePath::encode gives), so that a batch, which moves every path twice,
// encodes each once; with an open folder, `nativeFrom` and `nativeTo` are names in
// it. The texts serve the test seam, the fallbacks and the error.
bool moveItem(const QString& from, const QString& to, const char* nativeFrom, const char* nativeTo,
              QString* error, const OpenFolder* folder = nullptr);

// The fallback of moveItem() for file systems that refuse the no-replace flag: a
// hard link to the new name (which fails on a taken name), then the old name
// removed. Folders cannot be moved this way. Public so that it can be tested on a
// file system that accepts the flag. Not on Windows, whose move needs no fallback.
bool moveByLinking(const QString& from, const QString& to, QString* error);

// Test seam: when set, the hook is asked before every move; an error text it returns
// fails that move (nothing is moved) with that text. An empty function removes it.
using MoveHook = std::function<std::optional<QString>(const QString& from, const QString& to)>;
void setMoveHookForTesting(MoveHook hook);

// Test seam: every move first waits this long, so that a crash test can kill a batch
// in the middle. Zero (the default) waits for nothing. The programs' entry points
// install it from their environment; this layer never reads the environment.
void setMoveDelay(std::chrono::microseconds delay);

std::optional<EntryId> entryId(const QString& path);

// Whether the path leads to a folder (links followed).
bool isDirectory(const QString& path);

// Reads a file that this user wrote for himself: a regular file, opened without
// following a final link and without blocking (a FIFO never hangs the caller), owned
// by the user, mode 0600 (where the file system keeps modes), at most `maxSize` bytes. Nothing, with the
// reason, otherwise.
// With `readAtMost` not negative, only the first `readAtMost` bytes are read (the head of
// a long file), after the same checks.
std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxSize, QString* error,
                                          qint64 readAtMost = -1);

// Appends `bytes` to a private file (created 0600), links not followed. No flush.
bool appendToFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Test seam: pretends that the file system refuses the no-replace flag (EINVAL), hard
// links (EPERM), or both, so that the fallbacks of moveItem() run on any volume.
struct Refusals {
    bool noReplaceFlag = false;
    bool hardLinks = false;
};
void setRefusalsForTesting(Refusals refused);

// Whether a directory entry exists at the path itself, without following a final
// symbolic link: a dangling link at a temporary name still counts as there.
bool entryExists(const QString& path);

// One entry of a folder listing. `isDirectory` comes from the listing when the file
// system gives the kind, else from a query of the entry itself (a symbolic link is
// not a directory); absent when neither could tell.
struct DirEntry {
    QString name; // escaped as NativePath does
    std::optional<bool> isDirectory;
    bool isSymbolicLink = false; // where the file system tells
    quint64 inode = 0;           // the inode number the listing gives, 0 where none
};

// The direct entries of a folder, hidden ones (names beginning with ".") skipped,
// no other properties fetched; in the order the file system gives them. Nothing on
// failure, with the reason in `error`. `listing`, when given, gets every name read,
// hidden ones too, so that the one reading also serves the checks of new names.
std::optional<std::vector<DirEntry>> listDirectory(const QString& folder, QString* error = nullptr,
                                                   FolderListing::Builder* listing = nullptr);

// The creation (birth) and content modification times of the item at the path,
// following links; each absent where the file system does not record it or the
// query fails.
struct ItemDates {
    std::optional<QDateTime> creation;
    std::optional<QDateTime> modification;
};
ItemDates itemDates(const QString& path);

// The kind, size and dates of a file already open, in one request: for a reader that
// opened the file anyway, this spares looking its path up a second time.
struct OpenFileStatus {
    bool regular = false;
    qint64 size = 0;
    ItemDates dates;
    quint64 device = 0; // as st_dev
    quint64 inode = 0;
};
#ifndef Q_OS_WIN
std::optional<OpenFileStatus> statusOf(int fd);
#endif

// Writes `bytes` to a new file beside `path`, flushes it to disk, renames it over
// `path` and flushes the folder, so that after a crash `path` holds either nothing
// new or all of `bytes`. The file is readable by the user alone.
bool writeFileDurably(const QString& path, const QByteArray& bytes, QString* error);

// Removes a file (not a folder). True when it is gone, also when it was not there.
bool removeFile(const QString& path, QString* error = nullptr);

// Creates an empty file at the path, or keeps it when it exists. No flush.
bool touchFile(const QString& path, QString* error = nullptr);

// The operating system's text for an error number, with the file's name in front.
QString describeError(const QString& path, int errorNumber);

} // namespace FileOps

// Holds an exclusive lock on a lock file while alive. On systems without advisory
// locks it holds nothing and `acquired()` is true.
class FileLock
{
public:
    enum class Mode { wait, tryOnce };
    FileLock(const QString& path, Mode mode);
    // Waits at most `wait` for another holder to let go; zero tries once.
    FileLock(const QString& path, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool acquired() const { return m_acquired; }
    // Not acquired because another holder kept the lock to the end of the wait.
    bool busy() const { return m_busy; }
    const QString& error() const { return m_error; }

private:
    void acquire(const QString& path, std::optional<std::chrono::milliseconds> wait);

    int m_fd = -1;
    bool m_acquired = false;
    bool m_busy = false;
    QString m_error;
};
