// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/Rollback.h"

#include "language/Lang.h"
#include "platform/FileOps.h"
#include "platform/FileUrl.h"

#include <QHash>

#include <algorithm>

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
    // Which entry sits at each new name, so that a file whose old name is taken by
    // another file of the batch waits for exactly that one instead of being tried again
    // and again: every file moves a bounded number of times, and a chain or rotation of
    // any length comes home in linear time.
    QHash<QString, size_t> atFinal;
    std::vector<size_t> queue;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (places[i] != Place::temp && places[i] != Place::final)
            continue;
        queue.push_back(i);
        if (places[i] == Place::final)
            atFinal.insert(entries[i].final.path(), i);
    }
    QHash<size_t, std::vector<size_t>> waiting; // by the entry whose new name they need
    std::vector<size_t> failed;                 // for reasons of their own
    RollbackOutcome outcome;

    auto wake = [&](size_t left) {
        if (auto it = waiting.find(left); it != waiting.end()) {
            std::vector<size_t> woken = std::move(it.value());
            waiting.erase(it);
            queue.insert(queue.end(), woken.rbegin(), woken.rend());
        }
    };
    auto leave = [&](size_t i, Place from, Place now) {
        if (from == Place::final)
            atFinal.remove(entries[i].final.path());
        places[i] = now;
        moved(i, now);
        if (from == Place::final)
            wake(i);
    };
    // Plan order first, as the batch moved them.
    std::reverse(queue.begin(), queue.end());
    bool retried = false;
    for (;;) {
        while (!queue.empty()) {
            const size_t i = queue.back();
            queue.pop_back();
            const Place from = places[i];
            if (folders.move(entries[i], i, from, Place::original)) {
                ++outcome.restored;
                leave(i, from, Place::original);
                continue;
            }
            const auto holder = atFinal.constFind(entries[i].original.path());
            if (holder != atFinal.constEnd() && holder.value() != i)
                waiting[holder.value()].push_back(i);
            else
                failed.push_back(i);
        }
        // Files at new names that hold each other's old names (an exchange, a
        // rotation) never get through by themselves: one steps aside to its temporary
        // name, which nothing else can hold, and the file waiting for it goes on.
        std::vector<size_t> blocking;
        for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
            blocking.push_back(it.key());
        std::sort(blocking.begin(), blocking.end());
        bool stepped = false;
        for (size_t j : blocking) {
            if (places[j] == Place::final && waiting.contains(j) &&
                folders.move(entries[j], j, Place::final, Place::temp)) {
                leave(j, Place::final, Place::temp);
                stepped = true;
            }
        }
        if (stepped)
            continue;
        // Whatever failed for reasons of its own is tried once more after all else
        // moved, as a file out of the way may have been all it needed.
        if (retried || failed.empty())
            break;
        retried = true;
        queue.assign(failed.rbegin(), failed.rend());
        failed.clear();
    }
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
        failed.insert(failed.end(), it.value().begin(), it.value().end());
    std::sort(failed.begin(), failed.end());
    outcome.stranded = std::move(failed);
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
