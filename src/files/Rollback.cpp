// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/Rollback.h"

#include "language/Lang.h"
#include "platform/FileOps.h"
#include "platform/FileUrl.h"

#include <QHash>

namespace RenameEngine
{

const FileUrl& StagedMove::at(Place place) const
{
    return place == Place::temp ? temp : place == Place::final ? final : original;
}

HeldFolders::HeldFolders(const std::vector<StagedMove>& entries)
{
    m_folderOf.reserve(entries.size());
    QHash<QString, int> opened;
    for (const StagedMove& entry : entries) {
        const QString folder = entry.original.deletingLastPathComponent().path();
        auto found = opened.constFind(folder);
        if (found == opened.constEnd()) {
            int index = -1;
            FileOps::OpenFolder handle(NativePath::encode(folder).constData());
            if (handle.isOpen() && (!entry.folder || handle.id() == entry.folder)) {
                index = int(m_folders.size());
                m_folders.push_back(std::move(handle));
            }
            found = opened.insert(folder, index);
        }
        m_folderOf.push_back(found.value());
    }
}

HeldFolders::HeldFolders(std::vector<FileOps::OpenFolder> folders, std::vector<int> folderOf)
    : m_folders(std::move(folders)), m_folderOf(std::move(folderOf))
{
}

const FileOps::OpenFolder* HeldFolders::of(size_t i) const
{
    return i < m_folderOf.size() && m_folderOf[i] >= 0 ? &m_folders[size_t(m_folderOf[i])] : nullptr;
}

std::optional<FileOps::EntryId> HeldFolders::idAt(const StagedMove& entry, size_t i, Place place) const
{
    const FileUrl& url = entry.at(place);
    if (const FileOps::OpenFolder* folder = of(i))
        return folder->entryId(NativePath::encode(url.lastPathComponent()).constData());
    return FileOps::entryId(url.path());
}

bool HeldFolders::remove(const StagedMove& entry, size_t i, Place place) const
{
    const FileUrl& url = entry.at(place);
    if (const FileOps::OpenFolder* folder = of(i))
        return folder->removeEntry(NativePath::encode(url.lastPathComponent()).constData());
    return FileOps::removeFile(url.path());
}

bool HeldFolders::move(const StagedMove& entry, size_t i, Place from, Place to) const
{
    const FileUrl& source = entry.at(from);
    const FileUrl& target = entry.at(to);
    const FileOps::OpenFolder* folder = of(i);
    const QByteArray nativeFrom = NativePath::encode(folder ? source.lastPathComponent() : source.path());
    const QByteArray nativeTo = NativePath::encode(folder ? target.lastPathComponent() : target.path());
    // Checked just before the move: another file at the name is never the batch's.
    if (entry.file) {
        const auto found = folder ? folder->entryId(nativeFrom.constData()) : FileOps::entryId(source.path());
        if (found != entry.file)
            return false;
    }
    QString ignored; // a failed move back is reported by where the file stays
    return FileOps::moveItem(source.path(), target.path(), nativeFrom.constData(), nativeTo.constData(),
                             &ignored, folder);
}

RollbackOutcome rollBack(const std::vector<StagedMove>& entries, const HeldFolders& folders,
                         std::vector<Place>& places,
                         const std::function<void(size_t index, Place now)>& moved)
{
    RollbackOutcome outcome;
    std::vector<size_t> away;
    for (size_t i = 0; i < entries.size(); ++i)
        if (places[i] == Place::temp || places[i] == Place::final)
            away.push_back(i);
    for (;;) {
        bool progress = true;
        while (progress && !away.empty()) {
            progress = false;
            std::vector<size_t> still;
            for (size_t i : away) {
                if (folders.move(entries[i], i, places[i], Place::original)) {
                    places[i] = Place::original;
                    ++outcome.restored;
                    progress = true;
                    moved(i, Place::original);
                } else {
                    still.push_back(i);
                }
            }
            away = std::move(still);
        }
        // Files at new names that hold each other's old names (an exchange, a
        // rotation) never get through by themselves: each steps aside to its
        // temporary name, which nothing else can hold, and the passes run again.
        bool stepped = false;
        for (size_t i : away) {
            if (places[i] == Place::final && folders.move(entries[i], i, Place::final, Place::temp)) {
                places[i] = Place::temp;
                stepped = true;
                moved(i, Place::temp);
            }
        }
        if (!stepped)
            break;
    }
    outcome.stranded = std::move(away);
    return outcome;
}

std::vector<StrandedFile> strandedFiles(const std::vector<StagedMove>& entries,
                                        const std::vector<Place>& places, const std::vector<size_t>& stranded)
{
    std::vector<StrandedFile> files;
    files.reserve(stranded.size());
    for (size_t i : stranded) {
        const bool temporary = places[i] != Place::final;
        files.push_back({temporary ? entries[i].temp : entries[i].final, temporary, entries[i].original});
    }
    return files;
}

QString strandedText(const std::vector<StrandedFile>& stranded)
{
    QString text = LN(QStringLiteral("%d file chưa trả về được tên cũ:"), qsizetype(stranded.size()));
    bool anyTemporary = false;
    for (size_t i = 0; i < stranded.size(); ++i) {
        const StrandedFile& file = stranded[i];
        anyTemporary = anyTemporary || file.temporary;
        if (i >= 5)
            continue;
        // Shown readably: a byte of a name that is not UTF-8 as U+FFFD.
        const QString oldName = NativePath::displayed(file.original.lastPathComponent());
        const QString where = NativePath::displayed(file.url.path());
        text += u'\n';
        text += file.temporary ? L(QStringLiteral("%@ (tên tạm, tên cũ là %@)"), {where, oldName})
                               : L(QStringLiteral("%@ (tên mới, tên cũ là %@)"), {where, oldName});
    }
    if (anyTemporary) {
#ifdef Q_OS_MACOS
        text += u'\n' +
                L(QStringLiteral("Tên tạm bắt đầu bằng .nomira- là file ẩn, bấm ⌘⇧. trong Finder để thấy."));
#else
        text +=
            u'\n' + L(QStringLiteral("Tên tạm bắt đầu bằng .nomira- là file ẩn, bấm Ctrl+H trong trình quản "
                                     "lý file để thấy."));
#endif
    }
    text += u'\n' +
            L(QStringLiteral("Nomira đã ghi lại tên cũ của các file này và sẽ thử trả lại khi mở lần sau."));
    return text;
}

} // namespace RenameEngine
