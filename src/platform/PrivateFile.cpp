// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivateFile.h"

#include "platform/FileUrl.h"

#include <QFile>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/vfs.h>
#elif defined(Q_OS_MACOS)
#include <sys/mount.h>
#include <sys/param.h>
#endif

namespace PrivateFile
{

namespace
{
std::atomic<bool> g_noModesForTesting{false};
} // namespace

void setNoModesForTesting(bool noModes)
{
    g_noModesForTesting.store(noModes);
}

bool storesNoModes(int fd)
{
    if (g_noModesForTesting.load())
        return true;
#if defined(Q_OS_LINUX)
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x4D44UL:     // FAT (msdos, vfat)
    case 0x2011BAB0UL: // exFAT
    case 0x5346544EUL: // NTFS (ntfs)
    case 0x7366746EUL: // NTFS (ntfs3)
    case 0x517BUL:     // SMB
    case 0xFE534D42UL: // SMB2
    case 0xFF534D42UL: // CIFS
        return true;
    default:
        return false;
    }
#elif defined(Q_OS_MACOS)
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    for (const char* name : {"msdos", "exfat", "ntfs", "smbfs"})
        if (std::strcmp(fs.f_fstypename, name) == 0)
            return true;
    return false;
#else
    Q_UNUSED(fd);
    return true;
#endif
}

Read read(const QString& path, qint64 maxSize)
{
    Read result;
#ifdef Q_OS_WIN
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.refusal = Refusal::unreadable;
        result.error = EACCES;
        return result;
    }
    if (file.size() > maxSize) {
        result.refusal = Refusal::tooBig;
        return result;
    }
    result.bytes = file.readAll();
    return result;
#else
    const QByteArray native = NativePath::encode(path);
    if (native.isEmpty() || native.contains('\0')) {
        result.refusal = Refusal::unreadable;
        result.error = ENOENT;
        return result;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A final symbolic link is refused by the open itself.
        result.refusal = errno == ELOOP ? Refusal::notRegular : Refusal::unreadable;
        result.error = errno;
        return result;
    }
    auto refuse = [&](Refusal refusal, int error = 0) {
        result.refusal = refusal;
        result.error = error;
        ::close(fd);
        return result;
    };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return refuse(Refusal::unreadable, errno);
    if (!S_ISREG(st.st_mode))
        return refuse(Refusal::notRegular);
    if (st.st_uid != ::geteuid())
        return refuse(Refusal::notOwned);
    if ((st.st_mode & 07777) != 0600 && !storesNoModes(fd))
        return refuse(Refusal::notPrivate);
    if (st.st_size > maxSize)
        return refuse(Refusal::tooBig);
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size));
    qsizetype have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refuse(Refusal::unreadable, errno);
        if (got == 0)
            break;
        have += got;
    }
    bytes.truncate(have);
    ::close(fd);
    result.bytes = std::move(bytes);
    return result;
#endif
}

bool isCleanAbsolute(const QString& path)
{
    if (path.contains(QChar(0)))
        return false;
#ifdef Q_OS_WIN
    const QString p = QString(path).replace(u'\\', u'/');
    if (p.size() < 4 || !p[0].isLetter() || p[1] != u':' || p[2] != u'/')
        return false;
    const QStringList parts = p.mid(3).split(u'/');
#else
    if (!path.startsWith(u'/') || path.size() < 2)
        return false;
    const QStringList parts = path.mid(1).split(u'/');
#endif
    for (const QString& part : parts)
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

} // namespace PrivateFile
