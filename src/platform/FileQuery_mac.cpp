// SPDX-License-Identifier: GPL-3.0-or-later
// What macOS tells of its file systems.
#include "platform/FileQuery.h"

#include "platform/FileQueryDetail.h"
#include "platform/FileUrl.h"

#include <cstring>
#include <sys/mount.h>
#include <sys/param.h>
#include <sys/stat.h>

// No listing is relied on for inode numbers here, so the identity of each entry has to be asked of
// the entry itself.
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
    // A failed query counts as untrustworthy, which costs a fresh reading of the folder but never
    // a stale listing.
    if (::statfs(native.constData(), &fs) != 0)
        return false;
    // HFS+ stamps whole seconds, the coarse case for which settledBefore() takes its margin of
    // three seconds.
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

namespace
{

// The family of a mounted file system by the name macOS gives its type.
FileSystemFamily familyOfTypeName(const char* name)
{
    if (std::strcmp(name, "msdos") == 0)
        return FileSystemFamily::fat;
    if (std::strcmp(name, "exfat") == 0)
        return FileSystemFamily::exfat;
    if (std::strcmp(name, "ntfs") == 0)
        return FileSystemFamily::ntfs;
    if (std::strcmp(name, "smbfs") == 0)
        return FileSystemFamily::smb;
    return FileSystemFamily::other;
}

} // namespace

FileSystemFamily FileQueryDetail::systemFileSystemFamily(const QString& folderPath)
{
    const QByteArray native = NativePath::encode(folderPath);
    struct statfs fs;
    // A NUL inside the path would end the C string early: "/a\0b" would ask about "/a". The order
    // matters too, as fs is filled only once statfs succeeds.
    if (native.isEmpty() || native.contains('\0') || ::statfs(native.constData(), &fs) != 0)
        return FileSystemFamily::other;
    return familyOfTypeName(fs.f_fstypename);
}

bool FileQueryDetail::systemStoresFileModes(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return true;
    // Types not in the table count as keeping modes: "apfs" gives other and so true, "exfat" gives
    // false.
    return familyOfTypeName(fs.f_fstypename) == FileSystemFamily::other;
}
