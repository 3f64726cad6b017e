// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/Collection.h"

#include "core/Parallel.h"
#include "files/FileDates.h"
#include "media/ImageMetadata.h"
#include "platform/Collator.h"
#include "platform/FileOps.h"
#include "platform/FileQuery.h"

#include <QSet>

#include <algorithm>
#include <iterator>
#include <memory>
#include <numeric>
#include <string_view>

namespace RenameEngine
{

namespace
{

// Files to add, in order, each with its identity when its folder's listing told it.
struct Candidates {
    std::vector<FileUrl> urls;
    std::vector<std::optional<FileIdentity>> listed;
};

// The files of a folder listing, sub-folders and links to folders left out, with
// their inode numbers where the listing gives them.
struct FolderFiles {
    std::vector<QString> names;
    std::vector<quint64> inodes;
    std::vector<QString> subFolders; // real folders only, never links to them
};

// The one reading of the folder, which also lists it for the checks of the new names
// under the folder path that its files give. Nothing when it cannot be read.
std::optional<FolderFiles> readFolder(const FileUrl& folder, std::vector<FolderListings::Reading>& listings)
{
    FolderListings::Reading reading = FolderListings::Reading::begin(
        folder.appendingPathComponent(QStringLiteral("x")).folderPathView().toString());
    FolderListing::Builder listing;
    std::optional<std::vector<FileOps::DirEntry>> entries =
        FileOps::listDirectory(folder.path(), nullptr, &listing);
    reading.done(listing.finish(entries.has_value()));
    if (!entries)
        return std::nullopt;
    listings.push_back(std::move(reading));
    FolderFiles files;
    files.names.reserve(entries->size());
    files.inodes.reserve(entries->size());
    for (FileOps::DirEntry& entry : *entries) {
        if (entry.isDirectory.value_or(false)) {
            files.subFolders.push_back(std::move(entry.name));
            continue;
        }
        // A link to a folder is a sub-folder for the user, and renaming it is not
        // what adding the outer folder asked for.
        if (entry.isSymbolicLink && isDirectory(folder.appendingPathComponent(entry.name).path()))
            continue;
        files.names.push_back(std::move(entry.name));
        files.inodes.push_back(entry.inode);
    }
    return files;
}

// Every name's collation key, taken once, in slices of one buffer each; a long
// listing is split among the cores, each slice with a collator of its own (one is not
// to be shared by threads).
class SortKeys
{
public:
    SortKeys(const std::vector<QString>& names, const NameCollator& collator)
    {
        const int parts = int(std::clamp<size_t>(names.size() / 4096, 1, size_t(Parallel::cores())));
        m_slices.resize(size_t(parts));
        m_sliceOf.resize(names.size());
        Parallel::forEachSlice(qsizetype(names.size()), parts, [&](qsizetype begin, qsizetype end, int part) {
            std::optional<NameCollator> own;
            if (part != 0)
                own.emplace();
            Slice& slice = m_slices[size_t(part)];
            fill(slice, names, size_t(begin), size_t(end), own ? *own : collator);
            std::fill(m_sliceOf.begin() + begin, m_sliceOf.begin() + end, &slice);
        });
    }
    int parts() const { return int(m_slices.size()); }
    std::string_view operator[](size_t i) const
    {
        const Slice& slice = *m_sliceOf[i];
        const size_t at = i - slice.first;
        return std::string_view(slice.keys.constData() + slice.start[at],
                                size_t(slice.start[at + 1] - slice.start[at]));
    }

private:
    struct Slice {
        size_t first = 0;
        QByteArray keys;
        std::vector<qsizetype> start; // one past the last name too
    };
    static void fill(Slice& slice, const std::vector<QString>& names, size_t begin, size_t end,
                     const NameCollator& by)
    {
        slice.first = begin;
        slice.start.reserve(end - begin + 1);
        for (size_t i = begin; i < end; ++i) {
            slice.start.push_back(slice.keys.size());
            by.appendSortKey(names[i], slice.keys);
        }
        slice.start.push_back(slice.keys.size());
    }
    std::vector<Slice> m_slices;
    std::vector<const Slice*> m_sliceOf;
};

// The positions of the names in the file manager's name order; equal keys keep the
// listing's order. A long listing sorts its halves on two cores.
std::vector<size_t> nameOrder(const std::vector<QString>& names, const NameCollator& collator)
{
    const SortKeys keys(names, collator);
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t(0));
    Parallel::sortInParts(
        order.begin(), order.end(),
        [&](size_t a, size_t b) {
            const int c = keys[a].compare(keys[b]);
            return c != 0 ? c < 0 : a < b;
        },
        keys.parts() > 1 ? 2 : 1);
    return order;
}

// A folder's direct entries, sub-folders left out, in the file manager's name order.
// Entries whose kind cannot be read stay, as files. Where no date is read, the
// identities come from the listing when it can tell them.
bool appendFolder(const FileUrl& folder, Candidates& candidates, const NameCollator& collator, Dating dating,
                  std::vector<FolderListings::Reading>& listings, std::vector<QString>* subFolders = nullptr)
{
    std::optional<FolderFiles> files = readFolder(folder, listings);
    if (!files)
        return false; // an unreadable folder adds nothing, and is told
    if (subFolders)
        *subFolders = std::move(files->subFolders);
    const std::optional<quint64> device =
        dating == Dating::skip ? deviceOfListedEntries(folder.path()) : std::nullopt;
    const std::vector<size_t> order = nameOrder(files->names, collator);
    // Room for exactly one more folder would move the whole list at every folder of a
    // tree: the vectors grow by their own rule there.
    if (candidates.urls.empty()) {
        candidates.urls.reserve(order.size());
        candidates.listed.reserve(order.size());
    }
    for (size_t i : order) {
        candidates.urls.push_back(folder.appendingPathComponent(files->names[i]));
        if (device && files->inodes[i] != 0)
            candidates.listed.push_back(FileIdentity{*device, files->inodes[i]});
        else
            candidates.listed.push_back(std::nullopt);
    }
    return true;
}

// One folder of a tree as read ahead of the walk, before the walk decides whether to
// take it: its identity, its files in order and its sub-folders in name order. The
// listing's reading joins the walk's only when the walk takes the folder.
struct TreeFolder {
    std::optional<FileIdentity> id;
    bool readable = false;
    Candidates files;
    std::vector<FolderListings::Reading> listings;
    std::vector<FileUrl> subFolders;
};

TreeFolder readTreeFolder(const FileUrl& folder, const NameCollator& collator, Dating dating)
{
    TreeFolder read;
    read.id = entryIdentity(folder.path());
    std::vector<QString> names;
    read.readable = appendFolder(folder, read.files, collator, dating, read.listings, &names);
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(names.size());
    for (QString& name : names) {
        QByteArray key;
        collator.appendSortKey(name, key);
        keyed.emplace_back(std::move(key), std::move(name));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    read.subFolders.reserve(keyed.size());
    for (const auto& [key, name] : keyed)
        read.subFolders.push_back(folder.appendingPathComponent(name));
    return read;
}

// A folder's files, then its sub-folders' in name order, depth first. A listing's
// folders are real folders, never links to them, and a folder met again (a bind mount
// of one of its parents) is not walked again, so no walk loops. The walk ends once it
// holds `enough` candidates; true when folders were left unwalked.
//
// Reading a folder depends on its path alone, so the next folders the walk will come
// to are read ahead on several cores, a few at a time; the walk itself stays in order
// and on this thread, and a folder read ahead but never reached is only dropped.
bool appendTree(const FileUrl& top, Candidates& candidates, const NameCollator& collator, Dating dating,
                std::vector<FolderListings::Reading>& listings, size_t enough,
                std::vector<QString>& unreadable)
{
    // Enough to keep the cores busy between two waits, few enough that a walk the
    // limit stops reads little in vain.
    constexpr size_t kReadAhead = 32;
    struct Pending {
        FileUrl folder;
        std::optional<TreeFolder> read;
    };
    std::vector<Pending> pending;
    pending.push_back({top, std::nullopt});
    // One collator per slice of a read-ahead: a collator is not shared by threads.
    std::vector<std::unique_ptr<NameCollator>> collators;
    QSet<FileIdentity> walked;
    while (!pending.empty()) {
        if (candidates.urls.size() > enough)
            return true;
        if (!pending.back().read) {
            size_t first = pending.size() - 1;
            while (first > 0 && pending.size() - first < kReadAhead && !pending[first - 1].read)
                --first;
            const qsizetype count = qsizetype(pending.size() - first);
            const int parts = int(std::min<qsizetype>(count, Parallel::cores()));
            if (collators.size() < size_t(parts))
                collators.resize(size_t(parts));
            for (int part = 1; part < parts; ++part)
                if (!collators[size_t(part)])
                    collators[size_t(part)] = std::make_unique<NameCollator>();
            Parallel::forEachSlice(count, parts, [&](qsizetype begin, qsizetype end, int part) {
                const NameCollator& own = part == 0 ? collator : *collators[size_t(part)];
                for (qsizetype i = begin; i < end; ++i) {
                    Pending& next = pending[first + size_t(i)];
                    next.read = readTreeFolder(next.folder, own, dating);
                }
            });
        }
        Pending current = std::move(pending.back());
        pending.pop_back();
        TreeFolder& read = *current.read;
        if (read.id) {
            if (walked.contains(*read.id))
                continue;
            walked.insert(*read.id);
        }
        if (!read.readable)
            unreadable.push_back(current.folder.path());
        candidates.urls.insert(candidates.urls.end(), std::make_move_iterator(read.files.urls.begin()),
                               std::make_move_iterator(read.files.urls.end()));
        candidates.listed.insert(candidates.listed.end(), read.files.listed.begin(), read.files.listed.end());
        for (FolderListings::Reading& reading : read.listings)
            listings.push_back(std::move(reading));
        // Last pushed, first walked: the first name goes on top.
        for (auto it = read.subFolders.rbegin(); it != read.subFolders.rend(); ++it)
            pending.push_back({std::move(*it), std::nullopt});
    }
    return false;
}

// Opening every file for its date is the cost of a collection. In the page cache it
// is work for the cores; from a cold disk it is waiting, and the disk answers best
// with several reads in flight: more readers than cores. Each reader writes only its
// own slots, so the order stays as it was. The reading also tells each entry's
// identity (device and inode) when no link stood in the way; otherwise the listing
// tells it, or it is asked.
std::vector<DatedEntry> dateAll(const FileUrl* urls, const std::optional<FileIdentity>* listed, size_t count,
                                Dating dating)
{
    std::vector<DatedEntry> dated(count);
    if (dating == Dating::skip && std::all_of(listed, listed + count, [](const auto& id) { return id; })) {
        for (size_t i = 0; i < count; ++i)
            dated[i].entry = listed[i];
        return dated;
    }
    const size_t readers =
        std::min<size_t>(std::max<size_t>(4 * size_t(Parallel::cores()), 8), (count + 31) / 32);
    if (dating == Dating::read && readers > 1)
        initializeImageMetadata(); // once, before the readers read any metadata
    Parallel::forEachIndex(count, int(std::max<size_t>(readers, 1)), [&](size_t i) {
        if (dating == Dating::read)
            dated[i] = datedEntry(urls[i]);
        if (!dated[i].entry)
            dated[i].entry = listed[i] ? listed[i] : entryIdentity(urls[i].path());
    });
    return dated;
}

// What the inputs give: each folder its entries (and with sub-folders, those of its
// tree) in its place among the inputs; the folders that could not be read; whether a
// walk stopped before the end of its tree.
struct Gathered {
    Candidates candidates;
    std::vector<QString> unreadable;
    bool walkCut = false;
};

Gathered candidatesOf(const std::vector<FileUrl>& urls, Dating dating, SubFolders subFolders, size_t enough,
                      std::vector<FolderListings::Reading>& listings)
{
    Gathered gathered;
    Candidates& candidates = gathered.candidates;
    std::optional<NameCollator> collator;
    for (const FileUrl& url : urls) {
        if (!isDirectory(url.path())) {
            candidates.urls.push_back(url);
            candidates.listed.push_back(std::nullopt);
            continue;
        }
        if (!collator)
            collator.emplace();
        if (subFolders == SubFolders::include)
            gathered.walkCut =
                appendTree(url, candidates, *collator, dating, listings, enough, gathered.unreadable) ||
                gathered.walkCut;
        else if (!appendFolder(url, candidates, *collator, dating, listings))
            gathered.unreadable.push_back(url.path());
    }
    return gathered;
}

// The candidates whose paths are neither listed already nor repeated, in order.
Candidates freshOf(Candidates candidates, const QSet<FileUrl>& excluding, bool oneInput)
{
    // One input and nothing listed yet: the names of one folder are all distinct.
    if (oneInput && excluding.isEmpty())
        return candidates;
    Candidates fresh;
    QSet<FileUrl> seen = excluding;
    fresh.urls.reserve(candidates.urls.size());
    fresh.listed.reserve(candidates.urls.size());
    for (size_t i = 0; i < candidates.urls.size(); ++i) {
        FileUrl& candidate = candidates.urls[i];
        if (seen.contains(candidate))
            continue;
        seen.insert(candidate);
        fresh.urls.push_back(std::move(candidate));
        fresh.listed.push_back(candidates.listed[i]);
    }
    return fresh;
}

// How many files from `next` on are not yet in the list: the limit left them out.
qsizetype countLeftOut(const Candidates& fresh, size_t next, QSet<FileIdentity>& seenFiles)
{
    qsizetype leftOut = 0;
    for (; next < fresh.urls.size(); ++next) {
        const std::optional<FileIdentity> id =
            fresh.listed[next] ? fresh.listed[next] : entryIdentity(fresh.urls[next].path());
        if (!id || !seenFiles.contains(*id)) {
            ++leftOut;
            if (id)
                seenFiles.insert(*id);
        }
    }
    return leftOut;
}

// The identities of the files already listed, so that a second path to one is not
// added again.
QSet<FileIdentity> identitiesOf(const QSet<FileUrl>& listed, qsizetype room)
{
    QSet<FileIdentity> ids;
    ids.reserve(room + listed.size());
    for (const FileUrl& url : listed)
        if (const auto id = entryIdentity(url.path()))
            ids.insert(*id);
    return ids;
}

} // namespace

Collected collectFiles(const std::vector<FileUrl>& urls, const QSet<FileUrl>& excluding, qsizetype limit,
                       Dating dating, SubFolders subFolders)
{
    Collected result;
    // A tree may hold far more than an add takes: a walk stops a little past what
    // could still be new, and what it left is told as the limit is.
    const size_t enough = size_t(std::max<qsizetype>(limit, 0)) + size_t(excluding.size());
    Gathered gathered = candidatesOf(urls, dating, subFolders, enough, result.listings);
    result.unreadable = std::move(gathered.unreadable);
    result.truncated = gathered.walkCut;
    Candidates fresh = freshOf(std::move(gathered.candidates), excluding, urls.size() == 1);
    if (fresh.urls.empty())
        return result;

    // Only new files count towards the limit. A file reached under another path
    // (through a link to its folder, or a second hard link) is the same file: listed
    // twice, the second rename of it would fail.
    QSet<FileIdentity> seenFiles = identitiesOf(
        excluding, qsizetype(std::min<size_t>(fresh.urls.size(), size_t(std::max<qsizetype>(limit, 0)))));
    // Dated as many at a time as the limit still has room for; the identities learnt
    // on the way then drop the duplicates, in order.
    size_t next = 0;
    while (next < fresh.urls.size()) {
        const qsizetype room = limit - qsizetype(result.files.size());
        if (room <= 0) {
            // Counted, so that a caller can say how many files were left out.
            result.leftOut = countLeftOut(fresh, next, seenFiles);
            result.truncated = result.truncated || result.leftOut > 0;
            break;
        }
        const size_t count = std::min(fresh.urls.size() - next, size_t(room));
        std::vector<DatedEntry> dated =
            dateAll(fresh.urls.data() + next, fresh.listed.data() + next, count, dating);
        for (size_t i = 0; i < count; ++i) {
            if (const std::optional<FileIdentity>& id = dated[i].entry) {
                if (seenFiles.contains(*id))
                    continue;
                seenFiles.insert(*id);
            }
            result.files.push_back(
                {std::move(fresh.urls[next + i]), std::move(dated[i].date), std::nullopt, dated[i].source});
        }
        next += count;
    }
    return result;
}

} // namespace RenameEngine
