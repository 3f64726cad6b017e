// SPDX-License-Identifier: GPL-3.0-or-later
// Folder queries of every Unix; what differs between Linux and macOS is in
// FileQuery_linux.cpp and FileQuery_mac.cpp.
#include "platform/FileQuery.h"

#include "platform/FileQueryDetail.h"
#include "platform/FileUrl.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using FileQueryDetail::isPlainName;
using FileQueryDetail::joined;

namespace
{

bool statPath(const QString& path, struct stat* st)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = NativePath::encode(path);
    // An embedded NUL would make stat() answer for a different, shorter path.
    if (native.contains('\0'))
        return false;
    return ::stat(native.constData(), st) == 0;
}

// The clock that file systems stamp changes with, read coarsely as they do.
qint64 fileClockNow()
{
    timespec now{};
#ifdef CLOCK_REALTIME_COARSE
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
    ::clock_gettime(CLOCK_REALTIME, &now);
#endif
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

std::optional<FileIdentity> entryIdentity(const QString& path)
{
    const QByteArray native = NativePath::encode(path);
    struct stat st;
    if (native.isEmpty() || native.contains('\0') || ::lstat(native.constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

bool pathExists(const QString& path)
{
    struct stat st;
    return statPath(path, &st);
}

bool isDirectory(const QString& path)
{
    struct stat st;
    return statPath(path, &st) && S_ISDIR(st.st_mode);
}

void FolderQuery::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool FolderQuery::openFolder(const QString& folderPath)
{
    if (folderPath != m_folder || m_fd < 0) {
        close();
        m_folder = folderPath;
        const QByteArray native = NativePath::encode(folderPath);
        if (!native.isEmpty() && !native.contains('\0'))
            m_fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    return m_fd >= 0;
}

bool FolderQuery::exists(const QString& folderPath, const QString& name)
{
    if (!isPlainName(name) || !openFolder(folderPath))
        return pathExists(joined(folderPath, name));
    const QByteArray native = NativePath::encode(name);
    if (native.contains('\0'))
        return false;
    struct stat st;
    return ::fstatat(m_fd, native.constData(), &st, 0) == 0;
}

std::optional<FileIdentity> FolderQuery::entry(const QString& folderPath, const QString& name)
{
    if (auto answer = FileQueryDetail::hookedEntry(folderPath, name))
        return *answer;
    if (!isPlainName(name) || !openFolder(folderPath))
        return entryIdentity(joined(folderPath, name));
    const QByteArray native = NativePath::encode(name);
    struct stat st;
    if (native.contains('\0') || ::fstatat(m_fd, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

FolderListing::FolderListing(const QString& folderPath)
{
    const QByteArray native = NativePath::encode(folderPath);
    if (native.isEmpty() || native.contains('\0'))
        return;
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return;
    Builder builder;
    errno = 0;
    while (const dirent* entry = ::readdir(dir))
        builder.add(entry->d_name, std::strlen(entry->d_name));
    // A listing cut short by an error could miss the very name asked about.
    const bool whole = errno == 0;
    ::closedir(dir);
    if (whole)
        fill(builder.m_loose, builder.m_exact);
}

std::shared_ptr<const FolderListing> FolderListing::Builder::finish(bool whole)
{
    std::shared_ptr<FolderListing> listing(new FolderListing());
    if (whole)
        listing->fill(m_loose, m_exact);
    m_loose = {};
    m_exact = {};
    return listing;
}

bool FolderListings::stampOf(const QByteArray& native, Stamp& stamp)
{
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const timespec modified = FileQueryDetail::modifiedTime(st);
    const timespec changed = FileQueryDetail::changedTime(st);
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedSeconds = qint64(modified.tv_sec);
    stamp.modifiedNanoseconds = qint64(modified.tv_nsec);
    stamp.changedSeconds = qint64(changed.tv_sec);
    stamp.changedNanoseconds = qint64(changed.tv_nsec);
    return true;
}

bool FolderListings::isCurrent(const QString& folderPath, const FolderListing* listing)
{
    const auto found = m_kept.find(folderPath);
    if (!listing || found == m_kept.end() || found->listing.get() != listing)
        return false;
    const QByteArray native = NativePath::encode(folderPath);
    Stamp now;
    if (native.isEmpty() || native.contains('\0') || !stampOf(native, now) || !(now == found->stamp))
        return false;
    found->lastUse = ++m_useCounter;
    return true;
}

std::shared_ptr<const FolderListing> FolderListings::current(const QString& folderPath)
{
    const QByteArray native = NativePath::encode(folderPath);
    Stamp before;
    if (native.isEmpty() || native.contains('\0') || !stampOf(native, before))
        return std::make_shared<const FolderListing>(folderPath);
    const auto found = m_kept.find(folderPath);
    if (found != m_kept.end() && found->stamp == before) {
        found->lastUse = ++m_useCounter;
        return found->listing;
    }

    const qint64 readFrom = fileClockNow();
    auto listing = std::make_shared<const FolderListing>(folderPath);
    Stamp after;
    const bool keepIt = listing->isValid() && stampOf(native, after) && after == before &&
                        settledBefore(before, readFrom) && FileQueryDetail::hasTrustworthyTimes(native);
    if (!keepIt) {
        m_kept.remove(folderPath);
        return listing;
    }
    keep(folderPath, before, listing);
    return listing;
}

FolderListings::Reading FolderListings::Reading::begin(const QString& folderPath)
{
    Reading reading;
    reading.m_folder = folderPath;
    const QByteArray native = NativePath::encode(folderPath);
    if (native.isEmpty() || native.contains('\0') || !stampOf(native, reading.m_before))
        reading.m_folder.clear(); // nothing to vouch for the listing
    // The clock is read after the stamp, as current() does: a folder changed just
    // before cannot pass for settled.
    reading.m_readFrom = fileClockNow();
    return reading;
}

void FolderListings::Reading::done(std::shared_ptr<const FolderListing> listing)
{
    if (m_folder.isEmpty() || !listing || !listing->isValid())
        return;
    const QByteArray native = NativePath::encode(m_folder);
    Stamp after;
    if (stampOf(native, after) && after == m_before && settledBefore(m_before, m_readFrom) &&
        FileQueryDetail::hasTrustworthyTimes(native))
        m_listing = std::move(listing);
}
