// SPDX-License-Identifier: GPL-3.0-or-later
// What Linux tells of its file systems and mounts.
#include "platform/FileQuery.h"

#include "platform/FileQueryDetail.h"
#include "platform/FileUrl.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace
{

// What the local file systems we know promise about their folders: times that follow
// every change of an entry, and listings that give each entry its own inode number.
enum class LocalTrait { changeTimes, listedInodes };

bool isLocalFileSystem(const QByteArray& native, LocalTrait trait)
{
    struct statfs fs;
    if (::statfs(native.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x9123683EUL: // btrfs
    case 0x58465342UL: // xfs
    case 0x01021994UL: // tmpfs
    case 0xF2F52010UL: // f2fs
        return true;
    case 0x2FC12FC1UL: // zfs
        return trait == LocalTrait::changeTimes;
    default:
        return false;
    }
}

// A field of /proc/self/mountinfo, whose spaces, tabs, newlines and backslashes are
// written as three octal digits after a backslash.
QByteArray unescapedMountField(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        auto octal = [&](qsizetype k) { return field[k] >= '0' && field[k] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The mount table as this process sees it; nothing when it cannot be read whole.
std::optional<QByteArray> mountTable()
{
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray table;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        table.append(buffer, n);
    }
    ::close(fd);
    return table;
}

// Whether some volume is mounted directly inside the folder (on a file or a folder of
// it), as this process sees the mounts. True when the table cannot be read.
bool hasMountInside(const QByteArray& resolvedFolder)
{
    const std::optional<QByteArray> read = mountTable();
    if (!read)
        return true;
    const QByteArray& table = *read;
    const QByteArray prefix = resolvedFolder.endsWith('/') ? resolvedFolder : resolvedFolder + '/';
    for (qsizetype start = 0; start < table.size();) {
        qsizetype stop = table.indexOf('\n', start);
        if (stop < 0)
            stop = table.size();
        const QByteArrayView line = QByteArrayView(table).sliced(start, stop - start);
        start = stop + 1;
        // Fields: mount ID, parent ID, major:minor, root, mount point, ...
        qsizetype at = 0;
        for (int field = 0; field < 4 && at >= 0; ++field) {
            at = line.indexOf(' ', at);
            if (at >= 0)
                ++at;
        }
        if (at < 0)
            continue;
        qsizetype end = line.indexOf(' ', at);
        if (end < 0)
            end = line.size();
        const QByteArray point = unescapedMountField(line.sliced(at, end - at));
        if (point.size() > prefix.size() && point.startsWith(prefix) &&
            !point.sliced(prefix.size()).contains('/'))
            return true;
    }
    return false;
}

} // namespace

std::optional<quint64> deviceOfListedEntries(const QString& folderPath)
{
    const QByteArray native = NativePath::encode(folderPath);
    if (native.isEmpty() || native.contains('\0'))
        return std::nullopt;
    if (!isLocalFileSystem(native, LocalTrait::listedInodes))
        return std::nullopt;
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    char* resolved = ::realpath(native.constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const bool mounted = hasMountInside(QByteArray(resolved));
    ::free(resolved);
    if (mounted)
        return std::nullopt;
    return quint64(st.st_dev);
}

namespace FileQueryDetail
{

bool hasTrustworthyTimes(const QByteArray& native)
{
    return isLocalFileSystem(native, LocalTrait::changeTimes);
}

timespec modifiedTime(const struct stat& st)
{
    return st.st_mtim;
}

timespec changedTime(const struct stat& st)
{
    return st.st_ctim;
}

} // namespace FileQueryDetail

namespace
{

// A FUSE file system tells what it is only by the type the mount table gives it:
// "fuse.<name>" or "fuseblk[.<name>]". A bare fuseblk is a disk driver in user space,
// which on Linux desktops is ntfs-3g (exFAT has had a kernel driver for years).
FileSystemFamily fuseFamily(dev_t device)
{
    const std::optional<QByteArray> table = mountTable();
    if (!table)
        return FileSystemFamily::other;
    const QByteArray id = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    for (const QByteArray& line : table->split('\n')) {
        // Fields: mount ID, parent ID, major:minor, ..., then " - " and the type.
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf(QByteArrayLiteral("-"));
        if (fields.size() < 3 || fields[2] != id || separator < 0 || separator + 1 >= fields.size())
            continue;
        const QByteArray type = fields[separator + 1].toLower();
        const qsizetype dot = type.indexOf('.');
        const QByteArray base = dot < 0 ? type : type.left(dot);
        const QByteArray name = dot < 0 ? QByteArray() : type.mid(dot + 1);
        if (name.contains("ntfs") || (base == "fuseblk" && name.isEmpty()))
            return FileSystemFamily::ntfs;
        if (name.contains("exfat"))
            return FileSystemFamily::exfat;
        if (name.contains("fat") || name.contains("msdos"))
            return FileSystemFamily::fat;
        if (name.contains("smb") || name.contains("cifs"))
            return FileSystemFamily::smb;
        return FileSystemFamily::other;
    }
    return FileSystemFamily::other;
}

constexpr unsigned long fuseMagic = 0x65735546UL; // fuse, fuseblk

// The family of a kernel file system by its statfs magic number.
FileSystemFamily familyOfType(unsigned long type)
{
    switch (type) {
    case 0x4D44UL: // msdos, vfat
        return FileSystemFamily::fat;
    case 0x2011BAB0UL: // exfat
        return FileSystemFamily::exfat;
    case 0x5346544EUL: // ntfs
    case 0x7366746EUL: // ntfs3
        return FileSystemFamily::ntfs;
    case 0x517BUL:     // smb
    case 0xFE534D42UL: // smb2
    case 0xFF534D42UL: // cifs
        return FileSystemFamily::smb;
    default:
        return FileSystemFamily::other;
    }
}

} // namespace

FileSystemFamily FileQueryDetail::systemFileSystemFamily(const QString& folderPath)
{
    const QByteArray native = NativePath::encode(folderPath);
    struct statfs fs;
    if (native.isEmpty() || native.contains('\0') || ::statfs(native.constData(), &fs) != 0)
        return FileSystemFamily::other;
    if (static_cast<unsigned long>(fs.f_type) == fuseMagic) {
        struct stat st;
        if (::stat(native.constData(), &st) != 0)
            return FileSystemFamily::other;
        return fuseFamily(st.st_dev);
    }
    return familyOfType(static_cast<unsigned long>(fs.f_type));
}

// Only the kernel's own drivers are told from the open file: a FUSE mount (ntfs-3g,
// exfat-fuse) keeps the mode check.
bool FileQueryDetail::systemStoresFileModes(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return true;
    return familyOfType(static_cast<unsigned long>(fs.f_type)) == FileSystemFamily::other;
}
