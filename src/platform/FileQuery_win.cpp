// SPDX-License-Identifier: GPL-3.0-or-later
// Folder queries of Windows, through Qt: no listing is kept, every name goes to the disk.
#include "platform/FileQuery.h"

#include "platform/FileQueryDetail.h"

#include <QFileInfo>

using FileQueryDetail::joined;

std::optional<FileIdentity> entryIdentity(const QString& path)
{
    Q_UNUSED(path);
    return std::nullopt;
}

std::optional<quint64> deviceOfListedEntries(const QString& folderPath)
{
    Q_UNUSED(folderPath);
    return std::nullopt;
}

bool pathExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool isDirectory(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void FolderQuery::close()
{
    m_fd = -1;
}

bool FolderQuery::openFolder(const QString& folderPath)
{
    Q_UNUSED(folderPath);
    return false;
}

bool FolderQuery::exists(const QString& folderPath, const QString& name)
{
    return pathExists(joined(folderPath, name));
}

std::optional<FileIdentity> FolderQuery::entry(const QString& folderPath, const QString& name)
{
    if (auto answer = FileQueryDetail::hookedEntry(folderPath, name))
        return *answer;
    return entryIdentity(joined(folderPath, name));
}

FolderListing::FolderListing(const QString& folderPath)
{
    Q_UNUSED(folderPath);
}

std::shared_ptr<const FolderListing> FolderListing::Builder::finish(bool whole)
{
    std::shared_ptr<FolderListing> listing(new FolderListing());
    Q_UNUSED(whole);
    m_loose = {};
    m_exact = {};
    return listing;
}

bool FolderListings::stampOf(const QByteArray& native, Stamp& stamp)
{
    Q_UNUSED(native);
    Q_UNUSED(stamp);
    return false;
}

bool FolderListings::isCurrent(const QString& folderPath, const FolderListing* listing)
{
    Q_UNUSED(folderPath);
    Q_UNUSED(listing);
    return false;
}

std::shared_ptr<const FolderListing> FolderListings::current(const QString& folderPath)
{
    return std::make_shared<const FolderListing>(folderPath);
}

FolderListings::Reading FolderListings::Reading::begin(const QString& folderPath)
{
    Q_UNUSED(folderPath);
    return Reading(); // nothing vouches for a listing here
}

void FolderListings::Reading::done(std::shared_ptr<const FolderListing> listing)
{
    Q_UNUSED(listing);
}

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
