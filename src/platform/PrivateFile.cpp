// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivateFile.h"

#include "platform/FileQuery.h"
#include "platform/FileUrl.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <utility>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PrivateFile
{

Read read(const QString& path, qint64 maxSize, qint64 readAtMost)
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
    result.bytes = readAtMost >= 0 ? file.read(readAtMost) : file.readAll();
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
    // Where the file system keeps no modes, the mount's mode is all there is to see.
    if ((st.st_mode & 07777) != 0600 && storesFileModes(fd))
        return refuse(Refusal::notPrivate);
    if (st.st_size > maxSize)
        return refuse(Refusal::tooBig);
    QByteArray bytes;
    bytes.resize(qsizetype(readAtMost >= 0 ? std::min<qint64>(st.st_size, readAtMost) : st.st_size));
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
