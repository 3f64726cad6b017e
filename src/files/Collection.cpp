// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/Collection.h"

#include "core/Parallel.h"
#include "files/FileDates.h"
#include "platform/Collator.h"
#include "platform/FileOps.h"
#include "platform/FileQuery.h"
#include "platform/ImageMetadata.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <system_error>
#include <thread>

namespace
{

// Files to add, in order, each with its identity when its folder's listing told it.
struct Candidates {
    std::vector<FileUrl> urls;
    std::vector<std::optional<FileIdentity>> listed;
};

// A folder's direct entries, sub-folders left out, in the file manager's name order.
// Entries whose kind cannot be read stay, as files. Where no date is read, the
// identities come from the listing when it can tell them.
void appendFolder(const FileUrl& folder, Candidates& candidates, const NameCollator& collator, Dating dating,
                  std::vector<FolderListings::Reading>& listings)
{
    // The one reading of the folder also lists it for the checks of the new names,
    // under the folder path that its files give.
    FolderListings::Reading reading = FolderListings::Reading::begin(
        folder.appendingPathComponent(QStringLiteral("x")).folderPathView().toString());
    FolderListing::Builder listing;
    std::optional<std::vector<FileOps::DirEntry>> entries =
        FileOps::listDirectory(folder.path(), nullptr, &listing);
    reading.done(listing.finish(entries.has_value()));
    if (!entries)
        return; // an unreadable folder adds nothing
    listings.push_back(std::move(reading));
    const std::optional<quint64> device =
        dating == Dating::skip ? deviceOfListedEntries(folder.path()) : std::nullopt;
    std::vector<QString> names;
    std::vector<quint64> inodes;
    names.reserve(entries->size());
    inodes.reserve(entries->size());
    for (FileOps::DirEntry& entry : *entries) {
        if (entry.isDirectory.value_or(false))
            continue;
        // A link to a folder is a sub-folder for the user, and renaming it is not
        // what adding the outer folder asked for.
        if (entry.isSymbolicLink && isDirectory(folder.appendingPathComponent(entry.name).path()))
            continue;
        names.push_back(std::move(entry.name));
        inodes.push_back(entry.inode);
    }

    // Each name's sort key, taken once; a long listing is split among the cores,
    // each slice with a collator of its own (one is not to be shared by threads).
    struct Slice {
        size_t first = 0;
        QByteArray keys;
        std::vector<qsizetype> start; // one past the last name too
    };
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<Slice> slices(std::clamp<size_t>(names.size() / 4096, 1, cores));
    auto fill = [&](Slice& slice, size_t end, const NameCollator& by) {
        slice.start.reserve(end - slice.first + 1);
        for (size_t i = slice.first; i < end; ++i) {
            slice.start.push_back(slice.keys.size());
            by.appendSortKey(names[i], slice.keys);
        }
        slice.start.push_back(slice.keys.size());
    };
    auto sliceEnd = [&](size_t s) { return s + 1 < slices.size() ? slices[s + 1].first : names.size(); };
    for (size_t s = 0; s < slices.size(); ++s)
        slices[s].first = names.size() * s / slices.size();
    std::vector<std::thread> helpers;
    for (size_t s = 1; s < slices.size(); ++s) {
        try {
            helpers.emplace_back([&, s] {
                const NameCollator own;
                fill(slices[s], sliceEnd(s), own);
            });
        } catch (const std::system_error&) {
            fill(slices[s], sliceEnd(s), collator); // no thread to be had: this one does it
        }
    }
    fill(slices[0], sliceEnd(0), collator);
    for (std::thread& helper : helpers)
        helper.join();
    std::vector<const Slice*> sliceOf(names.size());
    for (size_t s = 0; s < slices.size(); ++s)
        std::fill(sliceOf.begin() + ptrdiff_t(slices[s].first), sliceOf.begin() + ptrdiff_t(sliceEnd(s)),
                  &slices[s]);
    auto key = [&](size_t i) {
        const Slice& slice = *sliceOf[i];
        const size_t at = i - slice.first;
        return std::string_view(slice.keys.constData() + slice.start[at],
                                size_t(slice.start[at + 1] - slice.start[at]));
    };
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Equal keys keep the listing's order; a long listing sorts its halves on two
    // cores.
    Parallel::sortInParts(
        order.begin(), order.end(),
        [&](size_t a, size_t b) {
            const int c = key(a).compare(key(b));
            return c != 0 ? c < 0 : a < b;
        },
        slices.size() > 1 ? 2 : 1);

    candidates.urls.reserve(candidates.urls.size() + order.size());
    candidates.listed.reserve(candidates.listed.size() + order.size());
    for (size_t i : order) {
        candidates.urls.push_back(folder.appendingPathComponent(names[i]));
        if (device && inodes[i] != 0)
            candidates.listed.push_back(FileIdentity{*device, inodes[i]});
        else
            candidates.listed.push_back(std::nullopt);
    }
}

// Opening every file for its date is the cost of a collection. In the page cache it
// is work for the cores; from a cold disk it is waiting, and the disk answers best
// with several reads in flight: more readers than cores. Each reader writes only its
// own slots, so the order stays as it was. The reading also tells each entry's
// identity (device and inode) when no link stood in the way; otherwise the listing
// tells it, or it is asked.
std::vector<RenameEngine::DatedEntry> dateAll(const FileUrl* urls, const std::optional<FileIdentity>* listed,
                                              size_t count, Dating dating)
{
    std::vector<RenameEngine::DatedEntry> dated(count);
    if (dating == Dating::skip && std::all_of(listed, listed + count, [](const auto& id) { return id; })) {
        for (size_t i = 0; i < count; ++i)
            dated[i].entry = listed[i];
        return dated;
    }
    auto one = [&](size_t i) {
        if (dating == Dating::read)
            dated[i] = RenameEngine::datedEntry(urls[i]);
        if (!dated[i].entry)
            dated[i].entry = listed[i] ? listed[i] : entryIdentity(urls[i].path());
    };
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min<size_t>(std::max<size_t>(4 * cores, 8), (count + 31) / 32);
    if (workers <= 1) {
        for (size_t i = 0; i < count; ++i)
            one(i);
        return dated;
    }
    if (dating == Dating::read)
        initializeImageMetadata(); // once, before the workers read any metadata
    std::atomic<size_t> next{0};
    auto work = [&] {
        constexpr size_t chunk = 16;
        for (;;) {
            const size_t start = next.fetch_add(chunk);
            if (start >= count)
                return;
            const size_t end = std::min(count, start + chunk);
            for (size_t i = start; i < end; ++i)
                one(i);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (size_t i = 1; i < workers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones running share the rest
        }
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    return dated;
}

} // namespace

Collected collectFiles(const std::vector<FileUrl>& urls, const QSet<FileUrl>& excluding, qsizetype limit,
                       Dating dating)
{
    // Stage 1: each folder gives its direct entries in its place among the inputs.
    std::vector<FolderListings::Reading> listings;
    Candidates candidates;
    std::optional<NameCollator> collator;
    for (const FileUrl& url : urls) {
        if (!isDirectory(url.path())) {
            candidates.urls.push_back(url);
            candidates.listed.push_back(std::nullopt);
            continue;
        }
        if (!collator)
            collator.emplace();
        appendFolder(url, candidates, *collator, dating, listings);
    }

    // Stage 2: only new files count towards the limit. A file reached under another
    // path (through a link to its folder, or a second hard link) is the same file:
    // listed twice, the second rename of it would fail.
    Collected result;
    result.listings = std::move(listings);
    std::vector<FileUrl> fresh;
    std::vector<std::optional<FileIdentity>> listed;
    if (urls.size() == 1 && excluding.isEmpty()) {
        // One input and nothing listed yet: the names of one folder are all distinct.
        fresh = std::move(candidates.urls);
        listed = std::move(candidates.listed);
    } else {
        QSet<FileUrl> seen = excluding;
        fresh.reserve(candidates.urls.size());
        listed.reserve(candidates.urls.size());
        for (size_t i = 0; i < candidates.urls.size(); ++i) {
            FileUrl& candidate = candidates.urls[i];
            if (seen.contains(candidate))
                continue;
            seen.insert(candidate);
            fresh.push_back(std::move(candidate));
            listed.push_back(candidates.listed[i]);
        }
    }
    QSet<FileIdentity> seenFiles;
    seenFiles.reserve(qsizetype(std::min<size_t>(fresh.size(), size_t(std::max<qsizetype>(limit, 0)))) +
                      excluding.size());
    if (!fresh.empty()) {
        for (const FileUrl& url : excluding)
            if (const auto id = entryIdentity(url.path()))
                seenFiles.insert(*id);
    }
    // Dated as many at a time as the limit still has room for; the identities learnt
    // on the way then drop the duplicates, in order.
    size_t next = 0;
    while (next < fresh.size()) {
        const qsizetype room = limit - qsizetype(result.files.size());
        if (room <= 0) {
            for (; next < fresh.size(); ++next) {
                const std::optional<FileIdentity> id =
                    listed[next] ? listed[next] : entryIdentity(fresh[next].path());
                if (!id || !seenFiles.contains(*id)) {
                    result.truncated = true;
                    break;
                }
            }
            break;
        }
        const size_t count = std::min(fresh.size() - next, size_t(room));
        std::vector<RenameEngine::DatedEntry> dated =
            dateAll(fresh.data() + next, listed.data() + next, count, dating);
        for (size_t i = 0; i < count; ++i) {
            const std::optional<FileIdentity>& id = dated[i].entry;
            if (id) {
                if (seenFiles.contains(*id))
                    continue;
                seenFiles.insert(*id);
            }
            result.files.push_back({std::move(fresh[next + i]), std::move(dated[i].date), dated[i].source});
        }
        next += count;
    }
    return result;
}
