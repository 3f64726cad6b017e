// SPDX-License-Identifier: GPL-3.0-or-later
// What macOS does its own way: renameatx_np's exclusive flag, Finder's hidden flag,
// birth times in stat.
#include "platform/FileOps.h"

#include "platform/FileOps_posix.h"
#include "platform/FileUrl.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Nanoseconds are cut to whole milliseconds: 10 s and 250999999 ns give 10250, so times closer
// together than that can compare equal.
QDateTime instant(const struct timespec& ts)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000, Qt::UTC);
}

} // namespace

namespace FileOps
{

// A taken name fails with EEXIST, which moveItem reports as it is. ENOTSUP, from a volume without
// the exclusive rename, sends moveItem on to hard links instead.
int detail::renameNoReplace(int folder, const char* from, const char* to)
{
    return ::renameatx_np(folder, from, folder, to, RENAME_EXCL);
}

// Opening for reading needs read permission on the folder. Without it the result is -1, and the
// lookups of OpenFolder then find nothing.
int detail::openFolderHandle(const char* nativePath)
{
    return ::open(nativePath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool detail::readEntryKind(int folderFd, const dirent& listed, DirEntry& entry)
{
    // Finder also hides items flagged hidden; the flag needs the entry's own status.
    struct stat st;
    // The link itself is asked, not its target, so a link to a folder counts as a link only. When
    // the call fails, as for an entry removed since it was listed, the entry is still listed, with
    // its kind as the caller set it.
    if (::fstatat(folderFd, listed.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (st.st_flags & UF_HIDDEN)
            return false;
        entry.isDirectory = S_ISDIR(st.st_mode);
        entry.isSymbolicLink = S_ISLNK(st.st_mode);
    }
    return true;
}

std::optional<OpenFileStatus> statusOf(int fd)
{
    OpenFileStatus status;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    status.regular = S_ISREG(st.st_mode);
    status.size = qint64(st.st_size);
    status.device = quint64(st.st_dev);
    status.inode = quint64(st.st_ino);
    status.dates.creation = instant(st.st_birthtimespec);
    status.dates.modification = instant(st.st_mtimespec);
    return status;
}

ItemDates itemDates(const QString& path)
{
    ItemDates dates;
    struct stat st;
    // Unlike the listing above, this follows links: the dates are those of the target, and a
    // dangling link has none.
    if (::stat(NativePath::encode(path).constData(), &st) != 0)
        return dates;
    dates.creation = instant(st.st_birthtimespec);
    dates.modification = instant(st.st_mtimespec);
    return dates;
}

} // namespace FileOps
