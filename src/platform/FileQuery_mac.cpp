// SPDX-License-Identifier: GPL-3.0-or-later
// What macOS tells of its file systems.
#include "platform/FileQuery.h"

#include "platform/FileQueryDetail.h"

#include <cstring>
#include <sys/mount.h>
#include <sys/param.h>
#include <sys/stat.h>

std::optional<quint64> deviceOfListedEntries(const QString& folderPath)
{
    Q_UNUSED(folderPath);
    return std::nullopt;
}

namespace FileQueryDetail
{

bool hasTrustworthyTimes(const QByteArray& native)
{
    struct statfs fs;
    if (::statfs(native.constData(), &fs) != 0)
        return false;
    return std::strcmp(fs.f_fstypename, "apfs") == 0 || std::strcmp(fs.f_fstypename, "hfs") == 0;
}

timespec modifiedTime(const struct stat& st)
{
    return st.st_mtimespec;
}

timespec changedTime(const struct stat& st)
{
    return st.st_ctimespec;
}

} // namespace FileQueryDetail

// FAT, exFAT, NTFS and SMB volumes are not told apart here yet: the names every
// system refuses are still refused.
FileSystemFamily FileQueryDetail::systemFileSystemFamily(const QString& folderPath)
{
    Q_UNUSED(folderPath);
    return FileSystemFamily::other;
}

bool FileQueryDetail::systemStoresFileModes(int fd)
{
    Q_UNUSED(fd);
    return true;
}
