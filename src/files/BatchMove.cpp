// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/BatchMove.h"

#include "core/Parallel.h"
#include "files/BatchJournal.h"
#include "files/Rollback.h"
#include "language/Lang.h"
#include "platform/FileOps.h"
#include "platform/FileUrl.h"
#include "platform/Uuid.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace RenameEngine
{

namespace
{

const QString tempPrefix = QStringLiteral(".nomira-");

ApplyResult failed(QString underlying, std::vector<StrandedFile> stranded = {})
{
    ApplyResult result;
    result.error = ApplyError{std::move(underlying), std::move(stranded)};
    return result;
}

// Every changed item with its three names. The temporary names are drawn here,
// before any move, so that the journal can name them.
std::vector<BatchJournal::Entry> batchOf(const RenamePlan& plan)
{
    std::vector<const RenamePlan::Item*> changed;
    for (const RenamePlan::Item& item : plan.items)
        if (item.changed())
            changed.push_back(&item);
    const std::vector<QString> uuids = newUuidStrings(changed.size());
    std::vector<BatchJournal::Entry> batch;
    batch.reserve(changed.size());
    // A list holds long runs of one folder: its path with the separator is made once
    // a run, and each new path in one piece.
    QStringView folder;
    QString folderWithSeparator;
    auto in = [&](QStringView name, QStringView more = {}) {
        QString path;
        path.reserve(folderWithSeparator.size() + name.size() + more.size());
        path += folderWithSeparator;
        path += name;
        path += more;
        return FileUrl::fromPath(path);
    };
    for (size_t i = 0; i < changed.size(); ++i) {
        const RenamePlan::Item& item = *changed[i];
        if (i == 0 || item.file.url.folderPathView() != folder) {
            folder = item.file.url.folderPathView();
            folderWithSeparator = folder.toString();
            if (!folderWithSeparator.endsWith(u'/'))
                folderWithSeparator += u'/';
        }
        batch.push_back({item.file.url, in(tempPrefix, uuids[i]), in(item.newName)});
    }
    return batch;
}

// The bytes the system knows each path of the batch by, encoded once (phase 1 and
// phase 2 each name the temporary path) into one buffer, each path ended by a NUL,
// and each folder of the batch held open, so that the moves name files within it.
class NativePaths
{
public:
    // Also records in `batch` each file's identity and its folder's, as found now.
    void prepare(std::vector<BatchJournal::Entry>& batch)
    {
        std::vector<FileOps::OpenFolder> folders;
        std::vector<int> folderOf;
        qsizetype size = 0;
        for (const BatchJournal::Entry& entry : batch)
            size += entry.original.path().size() + entry.temp.path().size() + entry.final.path().size() + 3;
        m_bytes.reserve(size + size / 4);
        m_paths.reserve(3 * batch.size());
        folderOf.reserve(batch.size());
        std::unordered_map<std::string, int> folderIndex;
        std::string lastFolder;
        int lastIndex = -1;
        std::optional<FileOps::EntryId> lastFolderId;
        for (BatchJournal::Entry& entry : batch) {
            for (const FileUrl* url : {&entry.original, &entry.temp, &entry.final}) {
                const qsizetype start = m_bytes.size();
                NativePath::appendEncoded(m_bytes, url->path());
                const qsizetype slash = m_bytes.lastIndexOf('/');
                m_paths.push_back({start, slash >= start ? slash + 1 : start});
                m_bytes += '\0';
            }
            // The three names of an entry lie in one folder: the original's.
            const Path& original = m_paths[m_paths.size() - 3];
            const qsizetype folderEnd =
                original.name - 1 > original.start ? original.name - 1 : original.name;
            const std::string_view folder(m_bytes.constData() + original.start,
                                          size_t(folderEnd - original.start));
            // A list holds long runs of one folder: it is looked up once a run.
            if (folderOf.empty() || folder != lastFolder) {
                lastFolder = folder;
                auto [found, added] = folderIndex.try_emplace(lastFolder, -1);
                if (added && folders.size() < kMostFolders) {
                    FileOps::OpenFolder opened(found->first.c_str());
                    if (opened.isOpen()) {
                        found->second = int(folders.size());
                        folders.push_back(std::move(opened));
                    }
                }
                lastIndex = found->second;
                lastFolderId = lastIndex >= 0
                                   ? folders[size_t(lastIndex)].id()
                                   : FileOps::entryId(entry.original.deletingLastPathComponent().path());
            }
            folderOf.push_back(lastIndex);
            entry.folder = lastFolderId;
            entry.file = lastIndex >= 0 ? folders[size_t(lastIndex)].entryId(at(original.name))
                                        : FileOps::entryId(entry.original.path());
        }
        m_held = HeldFolders(std::move(folders), std::move(folderOf));
    }

    const HeldFolders& held() const { return m_held; }

    // The arguments of the move of entry i from one of its places to another.
    struct Move {
        const char* from;
        const char* to;
        const FileOps::OpenFolder* folder;
    };
    Move move(size_t i, int fromPlace, int toPlace) const
    {
        const FileOps::OpenFolder* folder = m_held.of(i);
        if (!folder)
            return {at(m_paths[3 * i + fromPlace].start), at(m_paths[3 * i + toPlace].start), nullptr};
        return {at(m_paths[3 * i + fromPlace].name), at(m_paths[3 * i + toPlace].name), folder};
    }
    static constexpr int original = 0, temp = 1, final = 2;

private:
    // Enough for any list spread over many folders; the files of folders beyond it
    // move by their whole paths.
    static constexpr size_t kMostFolders = 256;
    struct Path {
        qsizetype start; // of the whole path
        qsizetype name;  // of its last component
    };
    const char* at(qsizetype offset) const { return m_bytes.constData() + offset; }
    QByteArray m_bytes;
    std::vector<Path> m_paths;
    HeldFolders m_held; // no folder for an entry: moved by whole paths
};

std::optional<FileIdentity> identityOf(const std::optional<FileOps::EntryId>& id)
{
    if (!id)
        return std::nullopt;
    return FileIdentity{id->device, id->inode};
}

// The first file of the plan that is to be a known file and is not, as the error.
std::optional<QString> replacedFile(const RenamePlan& plan, const std::vector<BatchJournal::Entry>& batch)
{
    size_t i = 0;
    for (const RenamePlan::Item& item : plan.items) {
        if (!item.changed())
            continue;
        const BatchJournal::Entry& entry = batch[i++];
        if (item.file.identity && identityOf(entry.file) != item.file.identity)
            return L(QStringLiteral("%@ không còn là file đã được đổi tên: một file khác đã thế chỗ nó. "
                                    "Không file nào được đổi tên."),
                     {NativePath::displayed(entry.original.path())});
    }
    return std::nullopt;
}

} // namespace

QString ApplyError::errorDescription() const
{
    if (stranded.empty())
        return underlying;
    return underlying + u'\n' + strandedText(stranded);
}

ApplyResult apply(const RenamePlan& plan, std::chrono::milliseconds lockWait)
{
    std::vector<BatchJournal::Entry> batch = batchOf(plan);
    if (batch.empty())
        return {};

    // The paths are encoded, and the files and folders found, while the lock is taken
    // and stopped batches are recovered.
    NativePaths native;
    Parallel::Task encoder;
    encoder.start([&] { native.prepare(batch); });

    BatchJournal::Session journal;
    QString error;
    std::optional<QString> recovered;
    const bool begun = journal.begin(lockWait, &error, &recovered);
    encoder.wait();
    if (!begun) {
        if (recovered) {
            ApplyResult result;
            result.recovered = std::move(recovered);
            return result;
        }
        return failed(error);
    }
    // A batch that undoes another moves only the files that the other one moved: a
    // file put at one of their names since then is not theirs to take.
    if (std::optional<QString> replaced = replacedFile(plan, batch))
        return failed(*replaced);
    if (!journal.write(batch, &error))
        return failed(error);

    // Where every file lies, kept as the batch goes, so that a rollback knows each
    // file's place without guessing from the names on disk.
    std::vector<Place> places(batch.size(), Place::original);
    auto rollBackAfter = [&](QString underlying) {
        journal.enterRollback(places);
        RollbackOutcome outcome =
            rollBack(batch, native.held(), places, [&](size_t i, Place now) { journal.moved(i, now); });
        if (!outcome.stranded.empty())
            journal.keep(); // the old names must outlive this process
        return failed(std::move(underlying), strandedFiles(batch, places, outcome.stranded));
    };

    // The user never saw the temporary names: a failed move is told as the rename
    // of the file from its old name to its new one.
    auto userNamed = [&](size_t i, QString text, bool phase1) {
        const FileUrl& shown = phase1 ? batch[i].final : batch[i].original;
        return text.replace(batch[i].temp.lastPathComponent(),
                            NativePath::displayed(shown.lastPathComponent()));
    };

    // Phase 1: every file leaves its old name, so that exchanges and rotations
    // within the batch never meet a taken name in phase 2.
    for (size_t i = 0; i < batch.size(); ++i) {
        const NativePaths::Move move = native.move(i, NativePaths::original, NativePaths::temp);
        if (!FileOps::moveItem(batch[i].original.path(), batch[i].temp.path(), move.from, move.to, &error,
                               move.folder))
            return rollBackAfter(userNamed(i, error, true));
        places[i] = Place::temp;
    }

    if (!journal.enterPhase2(&error))
        return rollBackAfter(error);
    for (size_t i = 0; i < batch.size(); ++i) {
        const NativePaths::Move move = native.move(i, NativePaths::temp, NativePaths::final);
        if (!FileOps::moveItem(batch[i].temp.path(), batch[i].final.path(), move.from, move.to, &error,
                               move.folder))
            return rollBackAfter(userNamed(i, error, false));
        places[i] = Place::final;
    }

    ApplyResult result;
    result.moves.reserve(batch.size());
    for (const BatchJournal::Entry& entry : batch)
        result.moves.push_back({entry.final, entry.original, identityOf(entry.file)});
    return result;
}

} // namespace RenameEngine
