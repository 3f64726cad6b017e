// SPDX-License-Identifier: GPL-3.0-or-later
// The moves and file access of Windows, through its own calls and Qt's.
#include "platform/FileOps.h"

#include "platform/FileOpsDetail.h"
#include "platform/FileUrl.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <system_error>

#include <windows.h>

using FileOps::detail::describeMove;
using FileOps::detail::displayName;

namespace FileOps
{

// The numbers here are Win32 codes, which system_category understands; the generic_category of the
// Unix side would read them as errno values and give the wrong text.
QString detail::systemText(int errorNumber)
{
    return QString::fromStdString(std::system_category().message(errorNumber));
}

// Moves nothing on Windows: each call fails and fills in error, which must not be null.
bool moveByLinking(const QString& from, const QString& to, QString* error)
{
    *error = describeMove(from, to, ERROR_NOT_SUPPORTED);
    return false;
}

// Nothing to switch off: moveItem here is a single system call, without the fallbacks that the
// Unix side tests this way.
void setRefusalsForTesting(Refusals refused)
{
    Q_UNUSED(refused);
}

// No handle is opened on Windows. The lookups below return nothing and removeEntry returns false,
// so callers need a way that works by path.
OpenFolder::OpenFolder(const char* nativePath)
{
    Q_UNUSED(nativePath);
}

OpenFolder::~OpenFolder() = default;

// Empty means that the identity is unknown, not that the folder is gone. Two empty results must
// not be taken for the same folder.
std::optional<EntryId> OpenFolder::id() const
{
    return std::nullopt;
}

std::optional<EntryId> OpenFolder::entryId(const char* nativeName) const
{
    Q_UNUSED(nativeName);
    return std::nullopt;
}

bool OpenFolder::removeEntry(const char* nativeName) const
{
    Q_UNUSED(nativeName);
    return false;
}

// The null native names are harmless, since the full form below works from the two QStrings alone.
bool moveItem(const QString& from, const QString& to, QString* error)
{
    return moveItem(from, to, nullptr, nullptr, error);
}

// Both from and to must be usable as paths by themselves, since folder is not consulted. The test
// hook is asked after the delay and before the system call, so a refusal leaves both names
// untouched. The zero flags also leave out MOVEFILE_COPY_ALLOWED: a file is not copied to another
// volume, the move fails instead.
bool moveItem(const QString& from, const QString& to, const char* nativeFrom, const char* nativeTo,
              QString* error, const OpenFolder* folder)
{
    detail::waitMoveDelay();
    if (auto refused = detail::hookVerdict(from, to)) {
        *error = *refused;
        return false;
    }
    Q_UNUSED(nativeFrom);
    Q_UNUSED(nativeTo);
    Q_UNUSED(folder);
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
    if (::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                      reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()), 0))
        return true;
    *error = describeMove(from, to, static_cast<int>(::GetLastError()));
    return false;
}

std::optional<EntryId> entryId(const QString& path)
{
    Q_UNUSED(path);
    return std::nullopt;
}

bool isDirectory(const QString& path)
{
    return QFileInfo(path).isDir();
}

std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxSize, QString* error,
                                          qint64 readAtMost)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize) {
        *error = QStringLiteral("%1: %2").arg(displayName(path), file.errorString());
        return std::nullopt;
    }
    // A negative readAtMost reads the whole file. The size limit applies to the file, not to the
    // part read: with maxSize 1000 and readAtMost 16, a file of 500 bytes gives its first 16,
    // while one of 1001 is refused.
    return readAtMost >= 0 ? file.read(readAtMost) : file.readAll();
}

bool appendToFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(displayName(path), file.errorString());
    return false;
}

bool entryExists(const QString& path)
{
    // exists() follows a link and is false for a dangling one, yet its name is still taken;
    // isSymLink() catches that case.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

std::optional<std::vector<DirEntry>> listDirectory(const QString& folder, QString* error,
                                                   FolderListing::Builder* listing)
{
    std::vector<DirEntry> entries;
    Q_UNUSED(listing);
    // QDirIterator reports no errors, so a missing folder would otherwise look like an empty one.
    if (!QFileInfo(folder).isDir()) {
        if (error)
            *error = describeError(folder, ERROR_DIRECTORY);
        return std::nullopt;
    }
    // QDir::Hidden is left out on purpose of the filter, so entries with the hidden attribute are
    // not listed; names with a leading dot are dropped in the loop.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    while (it.hasNext()) {
        it.next();
        QString name = it.fileName();
        if (name.startsWith(u'.'))
            continue;
        // isDir() looks through links, so links are taken out again: a link to a folder is listed
        // as a link and not as a folder, as on Unix.
        entries.push_back(
            {name, it.fileInfo().isDir() && !it.fileInfo().isSymLink(), it.fileInfo().isSymLink()});
    }
    return entries;
}

ItemDates itemDates(const QString& path)
{
    ItemDates dates;
    QFileInfo info(path);
    if (!info.exists())
        return dates;
    if (QDateTime birth = info.birthTime(); birth.isValid())
        dates.creation = birth;
    if (QDateTime modified = info.lastModified(); modified.isValid())
        dates.modification = modified;
    return dates;
}

bool writeFileDurably(const QString& path, const QByteArray& bytes, QString* error)
{
    // The bytes go to a temporary file that replaces path only in commit(). If anything fails
    // before that, the old contents stay.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(displayName(path), file.errorString());
        return false;
    }
    return true;
}

bool removeFile(const QString& path, QString* error)
{
    // A file that is already absent counts as success, like ENOENT on Unix, so a removal can be
    // repeated.
    if (!QFileInfo(path).exists() || QFile::remove(path))
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(displayName(path), QFile(path).errorString());
    return false;
}

bool touchFile(const QString& path, QString* error)
{
    QFile file(path);
    // Append creates a missing file but keeps the contents of an existing one; WriteOnly alone
    // would empty it.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(displayName(path), file.errorString());
    return false;
}

} // namespace FileOps

void FileLock::acquire(const QString& path, std::optional<std::chrono::milliseconds> wait)
{
    Q_UNUSED(path);
    Q_UNUSED(wait);
    m_acquired = true;
}

FileLock::~FileLock() = default;
