// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/HistoryUndo.h"

#include "language/Lang.h"
#include "platform/FileOps.h"
#include "platform/FileUrl.h"

#include <QSet>

namespace RenameEngine::History
{

namespace
{

QString timeText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

bool isLater(const Entry& other, const Entry& entry)
{
    return other.time != entry.time ? other.time > entry.time : other.id > entry.id;
}

// The newest later batch, not undone, that renamed one of the entry's files again:
// undoing the entry first would take names that batch relies on.
std::optional<Entry> laterBatchOf(const Entry& entry)
{
    QSet<FileUrl> names;
    QSet<FileIdentity> files;
    for (const Move& move : entry.moves) {
        names.insert(move.from);
        if (move.file)
            files.insert(*move.file);
    }
    for (const Entry& listed : list().entries) {
        if (listed.undone || !isLater(listed, entry))
            continue;
        std::variant<Entry, QString> later = load(listed.id);
        const Entry* whole = std::get_if<Entry>(&later);
        if (!whole)
            continue;
        for (const Move& move : whole->moves)
            if (names.contains(move.to) || (move.file && files.contains(*move.file)))
                return *whole;
    }
    return std::nullopt;
}

// The identity of the entry at a path, links not followed. A batch holds long runs of
// one folder: the folder is held open for its run, and each file looked up by its name.
class Lookup
{
public:
    std::optional<FileOps::EntryId> idOf(const FileUrl& url)
    {
        const QStringView folder = url.folderPathView();
        if (folder != m_folderPath) {
            m_folderPath = folder.toString();
            m_folder = FileOps::OpenFolder(NativePath::encode(m_folderPath).constData());
        }
        if (!m_folder.isOpen())
            return FileOps::entryId(url.path());
        return m_folder.entryId(NativePath::encode(url.lastPathComponentView()).constData());
    }

private:
    QString m_folderPath;
    FileOps::OpenFolder m_folder;
};

// Splits the entry's moves into those that can go back and those left alone.
MoveList movesToUndo(const Entry& entry, std::vector<LeftAlone>& leftAlone, MoveList& kept)
{
    MoveList candidates;
    Lookup lookup;
    for (const Move& move : entry.moves) {
        const std::optional<FileOps::EntryId> id = lookup.idOf(move.from);
        if (!id) {
            leftAlone.push_back({move.from, LeftAlone::Why::gone});
            kept.push_back(move);
        } else if (move.file && (id->device != move.file->device || id->inode != move.file->inode)) {
            leftAlone.push_back({move.from, LeftAlone::Why::replaced});
            kept.push_back(move);
        } else {
            candidates.push_back(move);
        }
    }
    // An old name may be taken by a file outside the batch; a name that another file of
    // this undo leaves is free, unless that file is left alone and keeps it.
    QSet<FileUrl> leaving;
    leaving.reserve(qsizetype(candidates.size()));
    for (const Move& move : candidates)
        leaving.insert(move.from);
    std::vector<bool> alone(candidates.size(), false);
    QSet<FileUrl> keptNames;
    auto leave = [&](size_t i) {
        alone[i] = true;
        keptNames.insert(candidates[i].from);
        leftAlone.push_back({candidates[i].from, LeftAlone::Why::nameTaken});
        kept.push_back(candidates[i]);
    };
    for (size_t i = 0; i < candidates.size(); ++i)
        if (!leaving.contains(candidates[i].to) && lookup.idOf(candidates[i].to))
            leave(i);
    for (bool changed = !keptNames.isEmpty(); changed;) {
        changed = false;
        for (size_t i = 0; i < candidates.size(); ++i)
            if (!alone[i] && keptNames.contains(candidates[i].to)) {
                leave(i);
                changed = true;
            }
    }
    if (!keptNames.isEmpty()) {
        MoveList still;
        for (size_t i = 0; i < candidates.size(); ++i)
            if (!alone[i])
                still.push_back(candidates[i]);
        candidates = std::move(still);
    }
    return candidates;
}

RenamePlan planOf(const MoveList& moves)
{
    RenamePlan plan;
    plan.items.reserve(moves.size());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Each file carries its identity: the batch move refuses a file replaced between
    // this check and its lock.
    for (const Move& move : moves)
        plan.items.push_back(
            {RenameFile{move.from, now, move.file}, move.to.lastPathComponent(), Problem::none});
    return plan;
}

QString leftAloneText(const std::vector<LeftAlone>& files)
{
    QString text = LN(QStringLiteral("%d file được để nguyên vì đã bị dời đi hay bị thay thế từ lần đổi tên "
                                     "đó, hoặc tên cũ đã có file khác:"),
                      qsizetype(files.size()));
    constexpr size_t shown = 10;
    for (size_t i = 0; i < files.size() && i < shown; ++i) {
        const QString where = NativePath::displayed(files[i].url.path());
        text += u'\n';
        switch (files[i].why) {
        case LeftAlone::Why::gone:
            text += L(QStringLiteral("%@ (không còn ở đó)"), {where});
            break;
        case LeftAlone::Why::replaced:
            text += L(QStringLiteral("%@ (một file khác đã thế chỗ)"), {where});
            break;
        case LeftAlone::Why::nameTaken:
            text += L(QStringLiteral("%@ (tên cũ đã có file khác)"), {where});
            break;
        }
    }
    if (files.size() > shown)
        text += u'\n' + LN(QStringLiteral("và %d file khác"), qsizetype(files.size() - shown));
    return text;
}

} // namespace

QString UndoResult::message() const
{
    if (refusal)
        return *refusal;
    if (batch.recovered)
        return *batch.recovered;
    if (batch.error)
        return L(QStringLiteral("Không hoàn tác được: %@"), {batch.error->errorDescription()});
    QString text = LN(QStringLiteral("Đã trả lại tên cũ cho %d file."), qsizetype(returned.size()));
    if (!leftAlone.empty())
        text += u'\n' + leftAloneText(leftAlone);
    if (saveError)
        text += u'\n' + L(QStringLiteral("Không ghi được lịch sử đổi tên: %@"), {*saveError});
    return text;
}

UndoResult undo(const QString& id, std::chrono::milliseconds lockWait)
{
    UndoResult result;
    result.id = id;
    std::variant<Entry, QString> loaded = load(id);
    if (auto* problem = std::get_if<QString>(&loaded)) {
        result.refusal = L(QStringLiteral("Không hoàn tác được: %@"), {*problem});
        return result;
    }
    Entry entry = std::get<Entry>(std::move(loaded));
    if (entry.undone) {
        result.refusal = L(QStringLiteral("Lần đổi tên %@ đã được hoàn tác rồi."), {id});
        return result;
    }
    if (const std::optional<Entry> later = laterBatchOf(entry)) {
        result.refusal =
            L(QStringLiteral("Không hoàn tác được: lần đổi tên %@ (%@) sau đó đã đổi tên lại các "
                             "file này. Hãy hoàn tác lần đó trước."),
              {later->id, timeText(later->time)});
        return result;
    }
    MoveList kept;
    const MoveList moves = movesToUndo(entry, result.leftAlone, kept);
    if (moves.empty()) {
        result.refusal =
            L(QStringLiteral("Không hoàn tác được: không file nào của lần đổi tên đó trả về được tên cũ.")) +
            u'\n' + leftAloneText(result.leftAlone);
        return result;
    }
    result.batch = RenameEngine::apply(planOf(moves), lockWait);
    if (!result.batch.ok())
        return result;
    result.returned = moves;
    // The files left alone stay in the entry, so that they can still go back once the
    // user has put them where the batch left them.
    entry.moves = std::move(kept);
    entry.left = qsizetype(entry.moves.size());
    entry.undone = entry.moves.empty();
    QString error;
    if (!save(entry, &error))
        result.saveError = error;
    return result;
}

bool markUndone(const QString& id, QString* error)
{
    std::variant<Entry, QString> loaded = load(id);
    if (auto* problem = std::get_if<QString>(&loaded)) {
        *error = *problem;
        return false;
    }
    Entry entry = std::get<Entry>(std::move(loaded));
    entry.moves.clear();
    entry.left = 0;
    entry.undone = true;
    return save(entry, error);
}

} // namespace RenameEngine::History
