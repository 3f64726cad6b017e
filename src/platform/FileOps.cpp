#include "platform/FileOps.h"

#include "platform/FileUrl.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#ifdef Q_OS_WIN
#include <QSaveFile>
#include <windows.h>
#else
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#endif

#ifdef Q_OS_MACOS
#include <stdio.h>
#endif

namespace
{

std::mutex g_hookLock;
FileOps::MoveHook g_hook;

std::optional<QString> hookVerdict(const QString& from, const QString& to)
{
    std::lock_guard guard(g_hookLock);
    if (!g_hook)
        return std::nullopt;
    return g_hook(from, to);
}

void slowDownForTesting()
{
    static const int micros = qEnvironmentVariableIntValue("NOMIRA_TEST_SLOW_MOVES_US");
    if (micros > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

QString systemText(int errorNumber)
{
#ifdef Q_OS_WIN
    return QString::fromStdString(std::system_category().message(errorNumber));
#else
    // std::generic_category uses the thread-safe form of strerror.
    return QString::fromLocal8Bit(std::generic_category().message(errorNumber));
#endif
}

QString displayName(const QString& path)
{
    return NativePath::displayed(QDir::toNativeSeparators(path));
}

QString describeMove(const QString& from, const QString& to, int errorNumber)
{
    // Both names: the temporary name alone would not tell the user which file it is.
    const FileUrl f = FileUrl::fromPath(from);
    const FileUrl t = FileUrl::fromPath(to);
    QString target =
        t.folderPathView() == f.folderPathView() ? NativePath::displayed(t.lastPathComponent()) : displayName(to);
    return QStringLiteral("%1 → %2: %3").arg(displayName(from), target, systemText(errorNumber));
}

#ifndef Q_OS_WIN

// The no-replace rename of this system: 0, or -1 with errno set.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
#if defined(Q_OS_LINUX)
    return static_cast<int>(
        ::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE));
#elif defined(Q_OS_MACOS)
    return ::renamex_np(from.constData(), to.constData(), RENAME_EXCL);
#else
    errno = ENOSYS;
    return -1;
#endif
}

// For file systems that refuse the flag: link(2) fails with EEXIST on a taken name,
// so this form can never replace anything either. Folders cannot be linked.
bool linkThenUnlink(const QString& from, const QString& to, QString* error)
{
    const QByteArray f = NativePath::encode(from);
    const QByteArray t = NativePath::encode(to);
    struct stat st;
    if (::lstat(f.constData(), &st) != 0) {
        *error = describeMove(from, to, errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *error = describeMove(from, to, ENOTSUP);
        return false;
    }
    if (::link(f.constData(), t.constData()) != 0) {
        *error = describeMove(from, to, errno);
        return false;
    }
    if (::unlink(f.constData()) != 0) {
        int err = errno;
        ::unlink(t.constData()); // leave the item under its old name only
        *error = describeMove(from, to, err);
        return false;
    }
    return true;
}

#endif

} // namespace

namespace FileOps
{

void setMoveHookForTesting(MoveHook hook)
{
    std::lock_guard guard(g_hookLock);
    g_hook = std::move(hook);
}

bool moveByLinking(const QString& from, const QString& to, QString* error)
{
#ifdef Q_OS_WIN
    *error = describeMove(from, to, ERROR_NOT_SUPPORTED);
    return false;
#else
    return linkThenUnlink(from, to, error);
#endif
}

QString describeError(const QString& path, int errorNumber)
{
    return QStringLiteral("%1: %2").arg(displayName(path), systemText(errorNumber));
}

bool moveItem(const QString& from, const QString& to, QString* error)
{
    slowDownForTesting();
    if (auto refused = hookVerdict(from, to)) {
        *error = *refused;
        return false;
    }
#ifdef Q_OS_WIN
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
    if (::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                      reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()), 0))
        return true;
    *error = describeMove(from, to, static_cast<int>(::GetLastError()));
    return false;
#else
    const QByteArray f = NativePath::encode(from);
    const QByteArray t = NativePath::encode(to);
    if (renameNoReplace(f, t) == 0)
        return true;
    int err = errno;
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP)
        return linkThenUnlink(from, to, error);
    *error = describeMove(from, to, err);
    return false;
#endif
}

bool entryExists(const QString& path)
{
#ifdef Q_OS_WIN
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
#else
    struct stat st;
    return ::lstat(NativePath::encode(path).constData(), &st) == 0;
#endif
}

std::optional<std::vector<DirEntry>> listDirectory(const QString& folder, QString* error)
{
    std::vector<DirEntry> entries;
#ifdef Q_OS_WIN
    if (!QFileInfo(folder).isDir()) {
        if (error)
            *error = describeError(folder, ERROR_DIRECTORY);
        return std::nullopt;
    }
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    while (it.hasNext()) {
        it.next();
        QString name = it.fileName();
        if (name.startsWith(u'.'))
            continue;
        entries.push_back({name, it.fileInfo().isDir() && !it.fileInfo().isSymLink(), it.fileInfo().isSymLink()});
    }
    return entries;
#else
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
        if (e->d_name[0] == '.')
            continue;
        DirEntry entry{NativePath::decode(e->d_name), std::nullopt};
#ifdef Q_OS_MACOS
        // Finder also hides items flagged hidden; the flag needs the entry's own status.
        struct stat st;
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (st.st_flags & UF_HIDDEN)
                continue;
            entry.isDirectory = S_ISDIR(st.st_mode);
            entry.isSymbolicLink = S_ISLNK(st.st_mode);
        }
#else
        if (e->d_type != DT_UNKNOWN) {
            entry.isDirectory = e->d_type == DT_DIR;
            entry.isSymbolicLink = e->d_type == DT_LNK;
        } else {
            struct stat st;
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.isDirectory = S_ISDIR(st.st_mode);
                entry.isSymbolicLink = S_ISLNK(st.st_mode);
            }
        }
#endif
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
#endif
}

ItemDates itemDates(const QString& path)
{
    ItemDates dates;
#if defined(Q_OS_LINUX)
    struct statx stx;
    if (::statx(AT_FDCWD, NativePath::encode(path).constData(), AT_STATX_SYNC_AS_STAT,
                STATX_BTIME | STATX_MTIME, &stx) != 0)
        return dates;
    auto instant = [](const struct statx_timestamp& ts) {
        return QDateTime::fromMSecsSinceEpoch(qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000, Qt::UTC);
    };
    if (stx.stx_mask & STATX_BTIME)
        dates.creation = instant(stx.stx_btime);
    if (stx.stx_mask & STATX_MTIME)
        dates.modification = instant(stx.stx_mtime);
#elif defined(Q_OS_MACOS)
    struct stat st;
    if (::stat(NativePath::encode(path).constData(), &st) != 0)
        return dates;
    auto instant = [](const struct timespec& ts) {
        return QDateTime::fromMSecsSinceEpoch(qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000, Qt::UTC);
    };
    dates.creation = instant(st.st_birthtimespec);
    dates.modification = instant(st.st_mtimespec);
#else
    QFileInfo info(path);
    if (!info.exists())
        return dates;
    if (QDateTime birth = info.birthTime(); birth.isValid())
        dates.creation = birth;
    if (QDateTime modified = info.lastModified(); modified.isValid())
        dates.modification = modified;
#endif
    return dates;
}

bool writeFileDurably(const QString& path, const QByteArray& bytes, QString* error)
{
#ifdef Q_OS_WIN
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(displayName(path), file.errorString());
        return false;
    }
    return true;
#else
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
#endif
}

bool removeFile(const QString& path, QString* error)
{
#ifdef Q_OS_WIN
    if (!QFileInfo(path).exists() || QFile::remove(path))
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(displayName(path), QFile(path).errorString());
    return false;
#else
    if (::unlink(NativePath::encode(path).constData()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = describeError(path, errno);
    return false;
#endif
}

bool touchFile(const QString& path, QString* error)
{
#ifndef Q_OS_WIN
    const int fd = ::open(NativePath::encode(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (error)
        *error = describeError(path, errno);
    return false;
#else
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    if (error)
        *error = QStringLiteral("%1: %2").arg(displayName(path), file.errorString());
    return false;
#endif
}

} // namespace FileOps

FileLock::FileLock(const QString& path, Mode mode)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(mode);
    m_acquired = true;
#else
    m_fd = ::open(NativePath::encode(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_error = FileOps::describeError(path, errno);
        return;
    }
    int op = LOCK_EX | (mode == Mode::tryOnce ? LOCK_NB : 0);
    int rc;
    do {
        rc = ::flock(m_fd, op);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_acquired = true;
    } else {
        m_error = FileOps::describeError(path, errno);
        ::close(m_fd);
        m_fd = -1;
    }
#endif
}

FileLock::~FileLock()
{
#ifndef Q_OS_WIN
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
#endif
}
