// SPDX-License-Identifier: GPL-3.0-or-later
// The moves and file access of every Unix; what differs between Linux and macOS is in
// FileOps_linux.cpp and FileOps_mac.cpp.
#include "platform/FileOps.h"

#include "platform/FileOpsDetail.h"
#include "platform/FileOps_posix.h"
#include "platform/FileQuery.h"
#include "platform/FileUrl.h"
#include "platform/PrivateFile.h"

#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

using FileOps::detail::describeMove;
using FileOps::detail::displayName;

namespace
{

// What a file system refused, as a test asks to pretend. Read on every move.
std::atomic<bool> g_refuseFlag{false};
std::atomic<bool> g_refuseLinks{false};

enum class LinkOutcome { moved, failed, linksRefused };

bool refusesLinks(int err)
{
    return err == EPERM || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP;
}

// For file systems that refuse the flag: link(2) fails with EEXIST on a taken name,
// so this form can never replace anything either. Folders cannot be linked. A kill
// between the two calls leaves the file under both names; the journal's recovery
// knows that state and removes the extra name.
LinkOutcome linkThenUnlink(const QString& from, const QString& to, QString* error)
{
    const QByteArray f = NativePath::encode(from);
    const QByteArray t = NativePath::encode(to);
    struct stat st;
    if (::lstat(f.constData(), &st) != 0) {
        *error = describeMove(from, to, errno);
        return LinkOutcome::failed;
    }
    if (S_ISDIR(st.st_mode)) {
        *error = describeMove(from, to, ENOTSUP);
        return LinkOutcome::failed;
    }
    const int linked = g_refuseLinks.load(std::memory_order_relaxed) ? (errno = EPERM, -1)
                                                                     : ::link(f.constData(), t.constData());
    if (linked != 0) {
        const int err = errno;
        *error = describeMove(from, to, err);
        return refusesLinks(err) ? LinkOutcome::linksRefused : LinkOutcome::failed;
    }
    if (::unlink(f.constData()) != 0) {
        int err = errno;
        ::unlink(t.constData()); // leave the item under its old name only
        *error = describeMove(from, to, err);
        return LinkOutcome::failed;
    }
    return LinkOutcome::moved;
}

// The last resort, only for file systems that refused both the no-replace flag and
// hard links: the target is confirmed absent immediately before a plain rename. The
// window between the look and the rename is one system call wide; an item that
// another program creates at the target inside it would be replaced. Nothing safer
// exists on such a file system, and without it nothing could be renamed there.
bool checkedRename(const QString& from, const QString& to, QString* error)
{
    const QByteArray f = NativePath::encode(from);
    const QByteArray t = NativePath::encode(to);
    struct stat st;
    if (::lstat(t.constData(), &st) == 0) {
        *error = describeMove(from, to, EEXIST);
        return false;
    }
    if (errno != ENOENT) {
        *error = describeMove(from, to, errno);
        return false;
    }
    if (::rename(f.constData(), t.constData()) != 0) {
        *error = describeMove(from, to, errno);
        return false;
    }
    return true;
}

} // namespace

namespace FileOps
{

QString detail::systemText(int errorNumber)
{
    // std::generic_category uses the thread-safe form of strerror.
    return QString::fromLocal8Bit(std::generic_category().message(errorNumber));
}

bool moveByLinking(const QString& from, const QString& to, QString* error)
{
    return linkThenUnlink(from, to, error) == LinkOutcome::moved;
}

void setRefusalsForTesting(Refusals refused)
{
    g_refuseFlag = refused.noReplaceFlag;
    g_refuseLinks = refused.hardLinks;
}

OpenFolder::OpenFolder(const char* nativePath) : m_fd(detail::openFolderHandle(nativePath)) {}

OpenFolder::~OpenFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<EntryId> OpenFolder::id() const
{
    struct stat st;
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0)
        return EntryId{quint64(st.st_dev), quint64(st.st_ino)};
    return std::nullopt;
}

std::optional<EntryId> OpenFolder::entryId(const char* nativeName) const
{
    struct stat st;
    if (m_fd >= 0 && ::fstatat(m_fd, nativeName, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EntryId{quint64(st.st_dev), quint64(st.st_ino)};
    return std::nullopt;
}

bool OpenFolder::removeEntry(const char* nativeName) const
{
    return m_fd >= 0 && ::unlinkat(m_fd, nativeName, 0) == 0;
}

bool moveItem(const QString& from, const QString& to, QString* error)
{
    return moveItem(from, to, NativePath::encode(from).constData(), NativePath::encode(to).constData(),
                    error);
}

bool moveItem(const QString& from, const QString& to, const char* nativeFrom, const char* nativeTo,
              QString* error, const OpenFolder* folder)
{
    detail::waitMoveDelay();
    if (auto refused = detail::hookVerdict(from, to)) {
        *error = *refused;
        return false;
    }
    const int at = folder && folder->isOpen() ? folder->handle() : AT_FDCWD;
    const int renamed = g_refuseFlag.load(std::memory_order_relaxed)
                            ? (errno = EINVAL, -1)
                            : detail::renameNoReplace(at, nativeFrom, nativeTo);
    if (renamed == 0)
        return true;
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) {
        *error = describeMove(from, to, err);
        return false;
    }
    switch (linkThenUnlink(from, to, error)) {
    case LinkOutcome::moved:
        return true;
    case LinkOutcome::failed:
        return false;
    case LinkOutcome::linksRefused:
        break;
    }
    return checkedRename(from, to, error);
}

std::optional<EntryId> entryId(const QString& path)
{
    struct stat st;
    if (::lstat(NativePath::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return EntryId{quint64(st.st_dev), quint64(st.st_ino)};
}

bool isDirectory(const QString& path)
{
    struct stat st;
    return ::stat(NativePath::encode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxSize, QString* error,
                                          qint64 readAtMost)
{
    PrivateFile::Read read = PrivateFile::read(path, maxSize, readAtMost);
    switch (read.refusal) {
    case PrivateFile::Refusal::none:
        return std::move(read.bytes);
    case PrivateFile::Refusal::unreadable:
        *error = describeError(path, read.error);
        break;
    case PrivateFile::Refusal::notRegular: // a final link is refused by the open: ELOOP
        *error = describeError(path, read.error != 0 ? read.error : EINVAL);
        break;
    case PrivateFile::Refusal::notOwned:
    case PrivateFile::Refusal::notPrivate:
        *error = describeError(path, EACCES);
        break;
    case PrivateFile::Refusal::tooBig:
        *error = describeError(path, EFBIG);
        break;
    }
    return std::nullopt;
}

bool appendToFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const int fd = ::open(NativePath::encode(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = describeError(path, errno);
        return false;
    }
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    const int err = errno;
    ::close(fd);
    if (written == ssize_t(bytes.size()))
        return true;
    if (error)
        *error = describeError(path, written < 0 ? err : EIO);
    return false;
}

bool entryExists(const QString& path)
{
    struct stat st;
    return ::lstat(NativePath::encode(path).constData(), &st) == 0;
}

std::optional<std::vector<DirEntry>> listDirectory(const QString& folder, QString* error,
                                                   FolderListing::Builder* listing)
{
    std::vector<DirEntry> entries;
    DIR* dir = ::opendir(NativePath::encode(folder).constData());
    if (!dir) {
        if (error)
            *error = describeError(folder, errno);
        return std::nullopt;
    }
    const int fd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0) {
                if (error)
                    *error = describeError(folder, errno);
                ::closedir(dir);
                return std::nullopt;
            }
            break;
        }
        if (listing)
            listing->add(e->d_name, std::strlen(e->d_name));
        if (e->d_name[0] == '.')
            continue;
        DirEntry entry{NativePath::decode(e->d_name), std::nullopt, false, quint64(e->d_ino)};
        if (!detail::readEntryKind(fd, *e, entry))
            continue;
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

bool writeFileDurably(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString tempPath = path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray temp = NativePath::encode(tempPath);
    int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = describeError(tempPath, errno);
        return false;
    }
    auto fail = [&](int err) {
        *error = describeError(path, err);
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        return false;
    };
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += written;
        left -= written;
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        fd = -1;
        return fail(errno);
    }
    fd = -1;
    if (::rename(temp.constData(), NativePath::encode(path).constData()) != 0)
        return fail(errno);
    // The rename itself must reach the disk before the first move depends on it.
    const QString folder = FileUrl::fromPath(path).deletingLastPathComponent().path();
    int dirFd = ::open(NativePath::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || ::fsync(dirFd) != 0) {
        int err = errno;
        if (dirFd >= 0)
            ::close(dirFd);
        ::unlink(NativePath::encode(path).constData());
        *error = describeError(folder, err);
        return false;
    }
    ::close(dirFd);
    return true;
}

bool removeFile(const QString& path, QString* error)
{
    if (::unlink(NativePath::encode(path).constData()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = describeError(path, errno);
    return false;
}

bool touchFile(const QString& path, QString* error)
{
    // Never follows a link and never waits on a FIFO put in its place.
    const int fd = ::open(NativePath::encode(path).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = describeError(path, errno);
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace FileOps

void FileLock::acquire(const QString& path, std::optional<std::chrono::milliseconds> wait)
{
    m_fd = ::open(NativePath::encode(path).constData(),
                  O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_error = FileOps::describeError(path, errno);
        return;
    }
    // flock() has no time limit of its own: a bounded wait asks again every few
    // milliseconds until the deadline.
    const auto deadline = std::chrono::steady_clock::now() + wait.value_or(std::chrono::milliseconds(0));
    int rc;
    int err = 0;
    for (;;) {
        rc = ::flock(m_fd, LOCK_EX | (wait ? LOCK_NB : 0));
        if (rc == 0)
            break;
        err = errno;
        if (err == EINTR)
            continue;
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (rc == 0) {
        m_acquired = true;
    } else {
        m_busy = err == EWOULDBLOCK;
        m_error = FileOps::describeError(path, err);
        ::close(m_fd);
        m_fd = -1;
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}
