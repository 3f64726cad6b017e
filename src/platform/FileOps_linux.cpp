// SPDX-License-Identifier: GPL-3.0-or-later
// What Linux does its own way: renameat2's no-replace flag, O_PATH folder handles,
// statx for birth times.
#include "platform/FileOps.h"

#include "platform/FileOps_posix.h"
#include "platform/FileUrl.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
// The call below goes straight to the kernel, so this must equal the kernel's own value for the
// flag. It serves builds whose C library headers lack the name.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace
{

// Milliseconds in UTC, the rest of the nanoseconds cut off: 10 s and 250999999 ns give 10250.
// Before 1970 the seconds are negative and the nanoseconds still count forward: -1 s and 500000000
// ns give -500.
QDateTime instant(const struct statx_timestamp& ts)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000, Qt::UTC);
}

} // namespace

namespace FileOps
{

int detail::renameNoReplace(int folder, const char* from, const char* to)
{
    return static_cast<int>(::syscall(SYS_renameat2, folder, from, folder, to, RENAME_NOREPLACE));
}

// O_PATH needs no read permission on the folder itself. The handle serves only as a base for
// looking up, renaming and unlinking names; reading or syncing through it fails with EBADF.
int detail::openFolderHandle(const char* nativePath)
{
    return ::open(nativePath, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool detail::readEntryKind(int folderFd, const dirent& listed, DirEntry& entry)
{
    // The listing usually carries the type, which saves a system call for each entry. Some file
    // systems answer DT_UNKNOWN, and only then is the entry itself asked.
    if (listed.d_type != DT_UNKNOWN) {
        entry.isDirectory = listed.d_type == DT_DIR;
        entry.isSymbolicLink = listed.d_type == DT_LNK;
    } else {
        struct stat st;
        if (::fstatat(folderFd, listed.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.isDirectory = S_ISDIR(st.st_mode);
            entry.isSymbolicLink = S_ISLNK(st.st_mode);
        }
    }
    return true;
}

std::optional<OpenFileStatus> statusOf(int fd)
{
    OpenFileStatus status;
    struct statx stx;
    // With AT_EMPTY_PATH the empty name means fd itself, so the answer holds even if the file was
    // renamed after it was opened.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT,
                STATX_TYPE | STATX_SIZE | STATX_INO | STATX_BTIME | STATX_MTIME, &stx) != 0)
        return std::nullopt;
    status.regular = S_ISREG(stx.stx_mode);
    status.size = qint64(stx.stx_size);
    status.device = quint64(makedev(stx.stx_dev_major, stx.stx_dev_minor));
    status.inode = quint64(stx.stx_ino);
    // A file system may leave out a time that was asked for; stx_mask says which fields were
    // really filled. Without this test a missing birth time could pass for a real date.
    if (stx.stx_mask & STATX_BTIME)
        status.dates.creation = instant(stx.stx_btime);
    if (stx.stx_mask & STATX_MTIME)
        status.dates.modification = instant(stx.stx_mtime);
    return status;
}

ItemDates itemDates(const QString& path)
{
    ItemDates dates;
    struct statx stx;
    // Links are followed here, so a link shows the dates of its target, and a dangling one shows
    // none.
    if (::statx(AT_FDCWD, NativePath::encode(path).constData(), AT_STATX_SYNC_AS_STAT,
                STATX_BTIME | STATX_MTIME, &stx) != 0)
        return dates;
    if (stx.stx_mask & STATX_BTIME)
        dates.creation = instant(stx.stx_btime);
    if (stx.stx_mask & STATX_MTIME)
        dates.modification = instant(stx.stx_mtime);
    return dates;
}

} // namespace FileOps
