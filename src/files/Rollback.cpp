// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/Rollback.h"

#include "language/Lang.h"
#include "platform/FileOps.h"

namespace RenameEngine
{

RollbackOutcome rollBack(const std::vector<StagedMove>& entries, std::vector<Place>& places,
                         const std::function<void(size_t index, Place now)>& moved)
{
    RollbackOutcome outcome;
    std::vector<size_t> away;
    for (size_t i = 0; i < entries.size(); ++i)
        if (places[i] == Place::temp || places[i] == Place::final)
            away.push_back(i);
    QString ignored; // a failed move back is reported by where the file stays
    for (;;) {
        bool progress = true;
        while (progress && !away.empty()) {
            progress = false;
            std::vector<size_t> still;
            for (size_t i : away) {
                const StagedMove& entry = entries[i];
                const FileUrl& from = places[i] == Place::temp ? entry.temp : entry.final;
                if (FileOps::moveItem(from.path(), entry.original.path(), &ignored)) {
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
            if (places[i] == Place::final &&
                FileOps::moveItem(entries[i].final.path(), entries[i].temp.path(), &ignored)) {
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
