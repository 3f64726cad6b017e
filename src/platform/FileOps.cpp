// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileOps.h"

#include "platform/FileUrl.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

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
#include <sys/sysmacros.h>
#ifndef RENAME_NOREPLACE
// The kernel's own value for the flag, for C libraries whose headers lack it. renameNoReplace
// passes it straight to the system call.
#define RENAME_NOREPLACE (1 << 0)
#endif
#endif

#ifdef Q_OS_MACOS
#include <stdio.h>
#endif

namespace
{

// Guards g_hook, which a test may set on one thread while moves run on others.
std::mutex g_hookLock;
FileOps::MoveHook g_hook;

// Asks the test hook about one move. Nullopt means the move may go on, either because no hook is
// set or because the hook had no objection; a text is the error moveItem must fail with.
std::optional<QString> hookVerdict(const QString& from, const QString& to)
{
    // The lock is held while the hook runs, and this mutex is not recursive: a hook that itself
    // calls moveItem or setMoveHookForTesting would wait for itself forever.
    std::lock_guard guard(g_hookLock);
    if (!g_hook)
        return std::nullopt;
    return g_hook(from, to);
}

std::atomic<std::int64_t> g_moveDelayMicros{0};

void waitMoveDelay()
{
    const std::int64_t micros = g_moveDelayMicros.load(std::memory_order_relaxed);
    if (micros > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

// Turns an error number into text using the numbering of the platform: GetLastError codes on
// Windows, errno values elsewhere. The two must not be mixed, since the same number means
// different things in each.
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
    // The target's folder is left out when it is the source's own: /p/a.jpg to /p/b.jpg reads
    // "/p/a.jpg → b.jpg: …", while a move to /q/b.jpg shows the whole target path.
    const FileUrl t = FileUrl::fromPath(to);
    QString target = t.folderPathView() == f.folderPathView() ? NativePath::displayed(t.lastPathComponent())
                                                              : displayName(to);
    // One arg() call with all three texts fills the places in a single pass, so a file name that
    // contains "%2" or "%3" is not filled in by mistake, as it could be with chained calls.
    return QStringLiteral("%1 → %2: %3").arg(displayName(from), target, systemText(errorNumber));
}

#ifndef Q_OS_WIN

// The no-replace rename of this system: 0, or -1 with errno set.
// With `folder` an open folder's handle (else AT_FDCWD), the names are in it.
int renameNoReplace(int folder, const char* from, const char* to)
{
#if defined(Q_OS_LINUX)
    // The system call is made directly, so the C library needs no wrapper for it. Both names are
    // resolved against the same `folder`.
    return static_cast<int>(::syscall(SYS_renameat2, folder, from, folder, to, RENAME_NOREPLACE));
#elif defined(Q_OS_MACOS)
    return ::renameatx_np(folder, from, folder, to, RENAME_EXCL);
#else
    // ENOSYS is one of the codes that moveItem reads as "flag not available", so on these systems
    // each move goes on to linkThenUnlink.
    errno = ENOSYS;
    return -1;
#endif
}

// What a file system refused, as a test asks to pretend. Read on every move.
std::atomic<bool> g_refuseFlag{false};
std::atomic<bool> g_refuseLinks{false};

// `linksRefused` is kept apart from `failed` because it alone lets moveItem go on to
// checkedRename. An ordinary failure, such as a taken name, must end the move there.
enum class LinkOutcome { moved, failed, linksRefused };

// Tells "this file system has no hard links" from errors about the particular file. EEXIST must
// never be added here: a taken target would then be passed on to the weaker checkedRename.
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
    // lstat looks at the entry itself, so a symbolic link to a folder counts as a link here and
    // not as a folder.
    struct stat st;
    if (::lstat(f.constData(), &st) != 0) {
        *error = describeMove(from, to, errno);
        return LinkOutcome::failed;
    }
    // Folders are turned away before link() is tried. link() answers EPERM for a folder, which
    // refusesLinks would take for a file system without hard links, and the folder would then
    // reach checkedRename.
    if (S_ISDIR(st.st_mode)) {
        *error = describeMove(from, to, ENOTSUP);
        return LinkOutcome::failed;
    }
    // The comma expression sets errno and yields -1, so a pretended refusal takes exactly the path
    // of a real one below.
    const int linked = g_refuseLinks.load(std::memory_order_relaxed) ? (errno = EPERM, -1)
                                                                     : ::link(f.constData(), t.constData());
    if (linked != 0) {
        // Saved first, because building the message may change errno and the value is needed again
        // to choose the outcome.
        const int err = errno;
        *error = describeMove(from, to, err);
        return refusesLinks(err) ? LinkOutcome::linksRefused : LinkOutcome::failed;
    }
    if (::unlink(f.constData()) != 0) {
        // Saved before the clean-up, whose own unlink() may overwrite errno. The message must give
        // the reason the old name could not be removed.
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
    // lstat also finds a dangling symbolic link at the target, which stat would report as absent
    // and the rename would then replace.
    if (::lstat(t.constData(), &st) == 0) {
        *error = describeMove(from, to, EEXIST);
        return false;
    }
    // Only ENOENT proves that the name is free. With any other error, such as EACCES on the
    // folder, the target may exist unseen, so the move is refused.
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
    // Both other outcomes become false, with the text already set by linkThenUnlink. There is no
    // step on to checkedRename here, so a file system without hard links is a failure.
    return linkThenUnlink(from, to, error) == LinkOutcome::moved;
#endif
}

void setRefusalsForTesting(Refusals refused)
{
#ifndef Q_OS_WIN
    // The settings hold for the whole process until the next call; passing a default Refusals
    // turns both off again.
    g_refuseFlag = refused.noReplaceFlag;
    g_refuseLinks = refused.hardLinks;
#else
    Q_UNUSED(refused);
#endif
}

QString describeError(const QString& path, int errorNumber)
{
    return QStringLiteral("%1: %2").arg(displayName(path), systemText(errorNumber));
}

void setMoveDelay(std::chrono::microseconds delay)
{
    // A negative delay is stored as zero, which waitMoveDelay treats as no wait.
    g_moveDelayMicros.store(std::max<std::int64_t>(delay.count(), 0), std::memory_order_relaxed);
}

OpenFolder::OpenFolder(const char* nativePath)
{
#if defined(Q_OS_LINUX)
    // O_PATH gives a handle that serves only as a starting point for calls relative to the folder,
    // and needs no read permission on it. The folder cannot be listed through it. O_CLOEXEC keeps
    // it out of programs started later.
    m_fd = ::open(nativePath, O_PATH | O_DIRECTORY | O_CLOEXEC);
#elif defined(Q_OS_MACOS)
    m_fd = ::open(nativePath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#else
    Q_UNUSED(nativePath);
#endif
}

OpenFolder::~OpenFolder()
{
#ifndef Q_OS_WIN
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

std::optional<EntryId> OpenFolder::id() const
{
#ifndef Q_OS_WIN
    struct stat st;
    // Inode numbers are unique only within one device, so the pair is needed to tell two folders
    // apart.
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0)
        return EntryId{quint64(st.st_dev), quint64(st.st_ino)};
#endif
    return std::nullopt;
}

std::optional<EntryId> OpenFolder::entryId(const char* nativeName) const
{
#ifndef Q_OS_WIN
    struct stat st;
    if (m_fd >= 0 && ::fstatat(m_fd, nativeName, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EntryId{quint64(st.st_dev), quint64(st.st_ino)};
#else
    Q_UNUSED(nativeName);
#endif
    return std::nullopt;
}

bool OpenFolder::removeEntry(const char* nativeName) const
{
#ifndef Q_OS_WIN
    // With no AT_REMOVEDIR flag unlinkat refuses folders, and a symbolic link is removed itself,
    // not what it points to. A folder that is not open gives false.
    return m_fd >= 0 && ::unlinkat(m_fd, nativeName, 0) == 0;
#else
    Q_UNUSED(nativeName);
    return false;
#endif
}

// The source is left at -1, so its destructor closes nothing and the descriptor keeps exactly one
// owner.
OpenFolder::OpenFolder(OpenFolder&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept
{
    if (this != &other) {
        // `gone` takes over the descriptor held so far and closes it at the end of this block.
        // Without it, assigning to an open folder would leak its handle.
        OpenFolder gone(std::move(*this));
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool moveItem(const QString& from, const QString& to, QString* error)
{
#ifdef Q_OS_WIN
    return moveItem(from, to, nullptr, nullptr, error);
#else
    // The two encoded byte arrays are temporaries that live until the end of this whole statement,
    // so the pointers stay valid during the call. Storing the pointers in variables first would
    // leave them dangling.
    return moveItem(from, to, NativePath::encode(from).constData(), NativePath::encode(to).constData(),
                    error);
#endif
}

bool moveItem(const QString& from, const QString& to, const char* nativeFrom, const char* nativeTo,
              QString* error, const OpenFolder* folder)
{
    // The delay and the hook come before any change on disk, so a process killed during the wait
    // or a move refused by the hook leaves both names as they were.
    waitMoveDelay();
    if (auto refused = hookVerdict(from, to)) {
        *error = *refused;
        return false;
    }
#ifdef Q_OS_WIN
    Q_UNUSED(nativeFrom);
    Q_UNUSED(nativeTo);
    Q_UNUSED(folder);
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
    if (::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                      reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()), 0))
        return true;
    *error = describeMove(from, to, static_cast<int>(::GetLastError()));
    return false;
#else
    // With no folder, or one that failed to open, names are resolved from the working directory.
    // The caller must then pass whole native paths, since bare names would point into the wrong
    // place.
    const int at = folder && folder->isOpen() ? folder->handle() : AT_FDCWD;
    const int renamed = g_refuseFlag.load(std::memory_order_relaxed)
                            ? (errno = EINVAL, -1)
                            : renameNoReplace(at, nativeFrom, nativeTo);
    if (renamed == 0)
        return true;
    // Each step below is tried only when the one before is not supported: the no-replace rename,
    // then linkThenUnlink, then checkedRename.
    int err = errno;
    // These three codes can mean that the flag is not supported. Any other, such as EEXIST for a
    // taken name or ENOENT for a missing source, is the final answer, and no fallback may run.
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) {
        *error = describeMove(from, to, err);
        return false;
    }
    // The fallbacks work from `from` and `to`, not from the open folder, so these must be full
    // paths even when the native arguments are bare names.
    switch (linkThenUnlink(from, to, error)) {
    case LinkOutcome::moved:
        return true;
    case LinkOutcome::failed:
        return false;
    // The refusal has already left a text in `error`, and it stays there if checkedRename
    // succeeds. Callers must judge by the returned value, not by whether the text is empty.
    case LinkOutcome::linksRefused:
        break;
    }
    return checkedRename(from, to, error);
#endif
}

std::optional<EntryId> entryId(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return std::nullopt;
#else
    struct stat st;
    // Any failure gives nullopt, not only a missing entry. Two empty results compare equal, so
    // check that there is a value before taking two paths for the same file.
    if (::lstat(NativePath::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return EntryId{quint64(st.st_dev), quint64(st.st_ino)};
#endif
}

bool isDirectory(const QString& path)
{
#ifdef Q_OS_WIN
    return QFileInfo(path).isDir();
#else
    struct stat st;
    // A path that cannot be queried, including a dangling link, counts as not a folder.
    return ::stat(NativePath::encode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxSize, QString* error)
{
#ifdef Q_OS_WIN
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize) {
        *error = QStringLiteral("%1: %2").arg(displayName(path), file.errorString());
        return std::nullopt;
    }
    return file.readAll();
#else
    // The checks below are made on this descriptor and not on the path, so the file that was
    // checked is the file that is read even if the name is given to another meanwhile.
    const int fd =
        ::open(NativePath::encode(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = describeError(path, errno);
        return std::nullopt;
    }
    // The error number comes in as an argument, so the close() here cannot change what is
    // reported. Each failure after the open must leave through this, or the descriptor leaks.
    auto fail = [&](int err) -> std::optional<QByteArray> {
        *error = describeError(path, err);
        ::close(fd);
        return std::nullopt;
    };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return fail(EINVAL);
    // Where the file system keeps no modes, the mount's mode is all there is to see.
    if (st.st_uid != ::geteuid() || ((st.st_mode & 07777) != 0600 && storesFileModes(fd)))
        return fail(EACCES);
    // A file of exactly `maxSize` bytes is accepted. The test comes before the buffer is made, so
    // a huge file costs no memory.
    if (st.st_size > maxSize)
        return fail(EFBIG);
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size));
    qsizetype have = 0;
    // read() may give less than asked. For 100 bytes it may return 60 and then 40; if the file was
    // cut short meanwhile it returns 60 and then 0, and the result is truncated to 60. Bytes added
    // after the fstat are not read.
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(errno);
        if (got == 0)
            break;
        have += got;
    }
    bytes.truncate(have);
    ::close(fd);
    return bytes;
#endif
}

bool appendToFile(const QString& path, const QByteArray& bytes, QString* error)
{
#ifdef Q_OS_WIN
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(displayName(path), file.errorString());
    return false;
#else
    // O_APPEND puts the write at the end of the file as it is at that moment, even when another
    // process has appended since the open. The mode 0600 counts only when the file is created
    // here; an existing file keeps its own.
    const int fd = ::open(NativePath::encode(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = describeError(path, errno);
        return false;
    }
    // One write() for the whole of `bytes`, with no loop: a short write is reported as a failure,
    // and the part that was written stays in the file.
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    const int err = errno;
    ::close(fd);
    if (written == ssize_t(bytes.size()))
        return true;
    // A short write sets no errno, so EIO stands in for it; `err` means something only when
    // write() returned -1.
    if (error)
        *error = describeError(path, written < 0 ? err : EIO);
    return false;
#endif
}

bool entryExists(const QString& path)
{
#ifdef Q_OS_WIN
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
#else
    struct stat st;
    return ::lstat(NativePath::encode(path).constData(), &st) == 0;
#endif
}

std::optional<std::vector<DirEntry>> listDirectory(const QString& folder, QString* error,
                                                   FolderListing::Builder* listing)
{
    std::vector<DirEntry> entries;
#ifdef Q_OS_WIN
    Q_UNUSED(listing);
    // QDirIterator reports no error and would simply find nothing, so a missing folder has to be
    // told from an empty one beforehand.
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
        entries.push_back(
            {name, it.fileInfo().isDir() && !it.fileInfo().isSymLink(), it.fileInfo().isSymLink()});
    }
    return entries;
#else
    DIR* dir = ::opendir(NativePath::encode(folder).constData());
    if (!dir) {
        if (error)
            *error = describeError(folder, errno);
        return std::nullopt;
    }
    // This descriptor belongs to `dir` and is closed by closedir(); it must not be closed
    // separately.
    const int fd = ::dirfd(dir);
    for (;;) {
        // readdir() returns null both at the end and on an error, and leaves errno alone at the
        // end. It is cleared on every round because other calls in the loop may have set it.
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
        // Comes before the test for hidden names, and so also receives "." and "..". If reading
        // fails later, the builder keeps the names added up to then.
        if (listing)
            listing->add(e->d_name, std::strlen(e->d_name));
        if (e->d_name[0] == '.')
            continue;
        DirEntry entry{NativePath::decode(e->d_name), std::nullopt, false, quint64(e->d_ino)};
#ifdef Q_OS_MACOS
        // Finder also hides items flagged hidden; the flag needs the entry's own status.
        struct stat st;
        // When this query fails, the entry is still listed, with its kind left unknown.
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (st.st_flags & UF_HIDDEN)
                continue;
            entry.isDirectory = S_ISDIR(st.st_mode);
            entry.isSymbolicLink = S_ISLNK(st.st_mode);
        }
#else
        // Some file systems give no kind in the listing, and only then is the cost of a query for
        // the entry paid. A link to a folder is DT_LNK, so `isDirectory` is false for it.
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

#ifndef Q_OS_WIN
std::optional<OpenFileStatus> statusOf(int fd)
{
    OpenFileStatus status;
#if defined(Q_OS_LINUX)
    struct statx stx;
    // The empty path together with AT_EMPTY_PATH makes statx describe `fd` itself.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT,
                STATX_TYPE | STATX_SIZE | STATX_INO | STATX_BTIME | STATX_MTIME, &stx) != 0)
        return std::nullopt;
    // Nanoseconds are cut to whole milliseconds: 5 s and 123456789 ns give 5123 ms.
    auto instant = [](const struct statx_timestamp& ts) {
        return QDateTime::fromMSecsSinceEpoch(qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000, Qt::UTC);
    };
    status.regular = S_ISREG(stx.stx_mode);
    status.size = qint64(stx.stx_size);
    // statx gives the device in two halves; makedev joins them into the form of st_dev, so the
    // result can be compared with an EntryId.
    status.device = quint64(makedev(stx.stx_dev_major, stx.stx_dev_minor));
    status.inode = quint64(stx.stx_ino);
    // The mask tells which of the requested fields were filled in. Without this test, a file
    // system that keeps no birth time would seem to give a real date.
    if (stx.stx_mask & STATX_BTIME)
        status.dates.creation = instant(stx.stx_btime);
    if (stx.stx_mask & STATX_MTIME)
        status.dates.modification = instant(stx.stx_mtime);
#else
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    status.regular = S_ISREG(st.st_mode);
    status.size = qint64(st.st_size);
    status.device = quint64(st.st_dev);
    status.inode = quint64(st.st_ino);
#if defined(Q_OS_MACOS)
    auto instant = [](const struct timespec& ts) {
        return QDateTime::fromMSecsSinceEpoch(qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000, Qt::UTC);
    };
    status.dates.creation = instant(st.st_birthtimespec);
    status.dates.modification = instant(st.st_mtimespec);
#else
    // Only whole seconds are read here, and the creation date stays absent.
    status.dates.modification = QDateTime::fromSecsSinceEpoch(qint64(st.st_mtime), Qt::UTC);
#endif
#endif
    return status;
}
#endif

ItemDates itemDates(const QString& path)
{
    ItemDates dates;
#if defined(Q_OS_LINUX)
    struct statx stx;
    // Without AT_SYMLINK_NOFOLLOW a final link is followed, unlike in entryId(). A failed query
    // returns both dates absent, with no error given.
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
    // The temporary file lies in the same folder because rename() cannot cross file systems. The
    // random part keeps two writers apart, and O_EXCL below refuses a name that is already there.
    const QString tempPath = path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray temp = NativePath::encode(tempPath);
    int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = describeError(tempPath, errno);
        return false;
    }
    // For failures up to and including the rename, while the temporary name is the one to clear
    // away. It closes `fd` only when it is not -1, so `fd` must be reset once it has been closed.
    auto fail = [&](int err) {
        *error = describeError(path, err);
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        return false;
    };
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // write() may take only a part: of 10 bytes it may accept 4, and the next round then sends the
    // remaining 6.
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
    // The contents must be on disk before the rename. In the other order a crash could leave
    // `path` naming a file whose data never arrived.
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        // After a failed close() the number may already belong to a file opened by another thread,
        // so it must not be closed a second time in fail().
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
    // A missing file counts as success, so a removal can be repeated after an interruption.
    if (::unlink(NativePath::encode(path).constData()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = describeError(path, errno);
    return false;
#endif
}

bool touchFile(const QString& path, QString* error)
{
#ifdef Q_OS_WIN
    QFile file(path);
    // Append keeps the contents of an existing file; WriteOnly alone would empty it.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(displayName(path), file.errorString());
    return false;
#else
    // Never follows a link and never waits on a FIFO put in its place.
    const int fd = ::open(NativePath::encode(path).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    // A link at the path fails here with ELOOP, and a FIFO that nobody reads with ENXIO, instead
    // of being followed or waited on.
    if (fd < 0) {
        if (error)
            *error = describeError(path, errno);
        return false;
    }
    ::close(fd);
    return true;
#endif
}

} // namespace FileOps

FileLock::FileLock(const QString& path, Mode mode)
{
    // An absent limit means waiting without end, and zero means a single try.
    acquire(path, mode == Mode::wait ? std::nullopt : std::optional(std::chrono::milliseconds(0)));
}

FileLock::FileLock(const QString& path, std::chrono::milliseconds wait)
{
    acquire(path, wait);
}

void FileLock::acquire(const QString& path, std::optional<std::chrono::milliseconds> wait)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(wait);
    m_acquired = true;
#else
    // The lock file is left in place after release: if it were removed, a newcomer could lock a
    // new file of that name while another still held the old one. O_CLOEXEC keeps a started
    // program from inheriting the descriptor and with it the lock.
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
        // Without a limit flock() itself sleeps until the lock is free. With one, LOCK_NB makes it
        // return at once with EWOULDBLOCK while another holder has it.
        rc = ::flock(m_fd, LOCK_EX | (wait ? LOCK_NB : 0));
        if (rc == 0)
            break;
        err = errno;
        if (err == EINTR)
            continue;
        // The deadline is looked at after each try, so a zero or negative wait still tries once. A
        // wait of 25 ms tries at about 0, 10, 20 and 30 ms, and so may run over by up to one
        // pause.
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (rc == 0) {
        m_acquired = true;
    } else {
        // Only a lock still held elsewhere counts as busy; other errors leave it false, so a
        // caller can tell "in use" from "cannot be locked". A failure to open the file also leaves
        // it false.
        m_busy = err == EWOULDBLOCK;
        m_error = FileOps::describeError(path, err);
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
