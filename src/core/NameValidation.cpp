// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NameValidation.h"

#include "core/Parallel.h"
#include "language/Lang.h"
#include "platform/FileQuery.h"
#include "platform/Text.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <unordered_map>

namespace NameValidation
{

namespace
{

// Below this many files per thread a second thread costs more than it saves.
constexpr qsizetype kFilesPerThread = 1500;

// Keys compare as the names do: ignoring case, and equal under canonical equivalence.
QString folded(const QString& text)
{
    return Text::nfc(Text::lowercased(text));
}

// Hash tables take buckets from the low bits: mix the high bits down (splitmix64).
quint64 mixed(quint64 h)
{
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

// FNV-1a over the UTF-16 units of a folded key. Plain ASCII names are their own key
// once lower-cased, which is done on the fly: most names cost no allocation at all.
quint64 unitsHash(QStringView units, bool lowerAsciiOnTheFly)
{
    quint64 h = 0xCBF29CE484222325ull;
    for (QChar c : units)
        h = (h ^ (lowerAsciiOnTheFly ? Text::asciiLower(c.unicode()) : c.unicode())) * 0x100000001B3ull;
    return h;
}

// Folders are compared as the bytes they are: on most Linux file systems "Dir" and
// "dir", or a composed and a decomposed name, are two folders. One Folder per path.
struct Folder {
    QString path; // as it stands, without a trailing separator
    quint64 hash = 0;
};

// A name in a folder as the list compares them: a view of the folded name, or of a
// plain ASCII name that is compared lower-cased. The viewed texts outlive the check.
struct Key {
    const Folder* folder = nullptr;
    QStringView text;
    bool lowered = false; // `text` is plain ASCII, to be lower-cased
    quint64 hash = 0;

    Key() = default;
    Key(const Folder* f, QStringView t, bool lowerOnTheFly)
        : folder(f), text(t), lowered(lowerOnTheFly), hash(mixed(f->hash ^ unitsHash(t, lowerOnTheFly)))
    {
    }

    bool operator==(const Key& other) const
    {
        if (hash != other.hash || text.size() != other.text.size())
            return false;
        if (folder != other.folder)
            return false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t a = lowered ? Text::asciiLower(text[i].unicode()) : text[i].unicode();
            const char16_t b =
                other.lowered ? Text::asciiLower(other.text[i].unicode()) : other.text[i].unicode();
            if (a != b)
                return false;
        }
        return true;
    }
};

// The index of a list's keys: how many keys of the list equal a given key, and where
// they lie. Open addressing: one slot holds a hash, a position in the list and a count,
// so a look-up touches one small array and the one key whose hash matches.
class KeyIndex
{
public:
    explicit KeyIndex(const std::vector<Key>& keys) : m_keys(keys)
    {
        size_t capacity = 16;
        while (capacity < 2 * keys.size())
            capacity *= 2;
        m_slots.resize(capacity);
        m_mask = capacity - 1;
        m_next.assign(keys.size(), kEnd);
        for (size_t i = 0; i < keys.size(); ++i) {
            Slot& slot = m_slots[slotOf(keys[i])];
            if (slot.count++ == 0) {
                slot.hash = keys[i].hash;
                slot.position = quint32(i);
                slot.last = quint32(i);
            } else {
                m_next[slot.last] = quint32(i);
                slot.last = quint32(i);
            }
        }
    }

    quint32 count(const Key& key) const { return m_slots[slotOf(key)].count; }

    // Every position whose key equals `key`, in list order.
    template <typename F> void forEachMatch(const Key& key, F&& visit) const
    {
        const Slot& slot = m_slots[slotOf(key)];
        if (slot.count == 0)
            return;
        for (quint32 at = slot.position; at != kEnd; at = m_next[at])
            visit(size_t(at));
    }

private:
    static constexpr quint32 kEnd = 0xFFFFFFFFu;
    struct Slot {
        quint64 hash = 0;
        quint32 position = 0; // the first key
        quint32 last = 0;     // the last key, where the chain grows
        quint32 count = 0;    // 0: empty
    };

    // The slot that holds the key, or the empty one where it would go.
    size_t slotOf(const Key& key) const
    {
        for (size_t at = key.hash & m_mask;; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.count == 0 || (slot.hash == key.hash && m_keys[slot.position] == key))
                return at;
        }
    }

    const std::vector<Key>& m_keys;
    std::vector<Slot> m_slots;
    std::vector<quint32> m_next; // the next position with the same key, or kEnd
    size_t m_mask = 0;
};

} // namespace

// What the checks need of the list itself, whatever the new names: the folders, each
// file's own key and its composed name, and the table of the files' keys. It depends
// on the list alone, and the preview checks the same list again after every change of
// the rules, so the one for the last list is kept.
struct ListKeys {
    std::vector<RenameFile> files; // the list, holding the texts that the keys view
    std::deque<Folder> folders;
    std::vector<const Folder*> folderOf;
    std::vector<QString> foldedNames;   // null for plain ASCII names
    std::vector<QString> composedNames; // null for plain ASCII names
    std::vector<Key> own;
    std::unique_ptr<KeyIndex> ownIndex;

    ListKeys(const std::vector<RenameFile>& list, size_t count, int threads)
        : files(list.begin(), list.begin() + qsizetype(count)), folderOf(count), foldedNames(count),
          composedNames(count), own(count)
    {
        // A list holds long runs of files of one folder.
        QHash<QString, const Folder*> byPath;
        const Folder* last = nullptr;
        for (size_t i = 0; i < files.size(); ++i) {
            const QStringView path = files[i].url.folderPathView();
            if (!last || last->path != path) {
                const QString owned = path.toString();
                const Folder*& known = byPath[owned];
                if (!known) {
                    folders.push_back({owned, mixed(unitsHash(owned, false))});
                    known = &folders.back();
                }
                last = known;
            }
            folderOf[i] = last;
        }
        Parallel::forEachSlice(qsizetype(count), threads, [&](qsizetype begin, qsizetype end, int) {
            for (qsizetype i = begin; i < end; ++i) {
                const QStringView name = files[size_t(i)].url.lastPathComponentView();
                if (Text::isAscii(name)) {
                    own[size_t(i)] = Key(folderOf[size_t(i)], name, true);
                    continue;
                }
                const QString text = name.toString();
                foldedNames[size_t(i)] = folded(text);
                composedNames[size_t(i)] = Text::nfc(text);
                own[size_t(i)] = Key(folderOf[size_t(i)], foldedNames[size_t(i)], false);
            }
        });
        ownIndex = std::make_unique<KeyIndex>(own);
    }

    bool isFor(const std::vector<RenameFile>& list, size_t count) const
    {
        if (count != files.size())
            return false;
        for (size_t i = 0; i < count; ++i)
            if (list[i].url.path() != files[i].url.path())
                return false;
        return true;
    }

    // Whether `newName` is another name than the file's, beyond composition.
    bool changes(size_t i, const QString& newName, bool newAscii) const
    {
        const QStringView current = files[i].url.lastPathComponentView();
        if (newName == current)
            return false;
        if (composedNames[i].isNull())
            return newAscii || Text::nfc(newName) != current;
        return Text::nfc(newName) != composedNames[i];
    }
};

namespace
{

// The keys of the first `count` files of the list, from the cache when it holds them.
std::shared_ptr<const ListKeys> listKeysFor(const std::vector<RenameFile>& files, size_t count, int threads,
                                            PlanCache* cache)
{
    if (cache && cache->listKeys && cache->listKeys->isFor(files, count))
        return cache->listKeys;
    auto made = std::make_shared<const ListKeys>(files, count, threads);
    if (cache)
        cache->listKeys = made;
    return made;
}

struct Candidate {
    bool changed = false;
};

bool anyChanged(const std::vector<RenameFile>& files, const std::vector<QString>& newNames, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView current = files[size_t(i)].url.lastPathComponentView();
        if (newNames[size_t(i)] != current && !Text::canonicallyEqual(newNames[size_t(i)], current))
            return true;
    }
    return false;
}

// Whether file i's new name is, exactly as it stands, the name of another file of
// the list, in the same folder, that changes.
bool clearedByExactName(const ListKeys& list, const std::vector<Key>& targets,
                        const std::vector<QString>& newNames, const std::vector<Candidate>& candidates,
                        size_t i)
{
    bool cleared = false;
    list.ownIndex->forEachMatch(targets[i], [&](size_t j) {
        if (!cleared && j != i && candidates[j].changed &&
            list.files[j].url.lastPathComponentView() == newNames[i])
            cleared = true;
    });
    return cleared;
}

// One file as the checks see it: its new name and its key, with the keys and the new
// names of the whole list.
struct ItemContext {
    size_t index;
    const QString& newName;
    const ListKeys& list;
    const std::vector<Key>& targets;
    const KeyIndex& targetIndex;
    const std::vector<QString>& newNames;
    const std::vector<Candidate>& candidates;
};

// A check answers with the file's problem (none is an answer too) and so ends the
// checks of that file, or with nothing and leaves it to the next check.
using Answer = std::optional<Problem>;

// An unchanged name never has a problem (composition aside).
Answer unchangedName(const ItemContext& item)
{
    if (!item.candidates[item.index].changed)
        return Problem::none;
    return std::nullopt;
}

// Not starting with a dot, a name has an empty stem only when it is empty itself.
Answer emptyName(const ItemContext& item)
{
    if (item.newName.isEmpty() || item.newName.startsWith(u'.'))
        return Problem::empty;
    return std::nullopt;
}

Answer forbiddenCharacter(const ItemContext& item)
{
    if (item.newName.contains(u'/') || item.newName.contains(u':'))
        return Problem::forbiddenCharacter;
    return std::nullopt;
}

// More than the 255 bytes of UTF-8 that file systems allow a name.
Answer tooLong(const ItemContext& item)
{
    if (Text::utf8Length(item.newName) > 255)
        return Problem::tooLong;
    return std::nullopt;
}

// Another file of the list gets the same name in the same folder, letter case ignored.
// Every file counts, changed or not: a new name equal to a neighbour's unchanged name
// is a duplicate.
Answer duplicateInList(const ItemContext& item)
{
    if (item.targetIndex.count(item.targets[item.index]) > 1)
        return Problem::duplicateInList;
    return std::nullopt;
}

// The very name is a file of the list that changes: the two-phase move clears it
// before any file takes its final name. Known without the disk.
Answer clearedByTheBatch(const ItemContext& item)
{
    const size_t i = item.index;
    if (item.targets[i] != item.list.own[i] &&
        clearedByExactName(item.list, item.targets, item.newNames, item.candidates, i))
        return Problem::none;
    return std::nullopt;
}

// The checks in the order they are asked: the first that answers gives the file's
// problem. A file that none of them answers is asked of its folder last (taken on
// disk), together with the others, by askDisk(): everything else, a change of letter
// case or composition included, as only the folder knows whether it tells such names
// apart.
constexpr Answer (*kChecks[])(const ItemContext&) = {
    unchangedName, emptyName, forbiddenCharacter, tooLong, duplicateInList, clearedByTheBatch,
};

// The names under which a folder could hold a look-alike of `name`: the name itself,
// and its composed and decomposed forms where they differ (ext4 keeps "é" and "e" +
// U+0301 apart; macOS copies leave names decomposed).
QVarLengthArray<QString, 3> lookAlikes(const QString& name)
{
    QVarLengthArray<QString, 3> names{name};
    if (Text::isAscii(name))
        return names;
    for (QString form : {Text::nfc(name), Text::nfd(name)})
        if (std::find(names.begin(), names.end(), form) == names.end())
            names.push_back(std::move(form));
    return names;
}

// What the checks of the disk need to know of the list.
struct DiskContext {
    const ListKeys& list;
    const std::vector<Key>& targets;
    const std::vector<QString>& newNames;
    const std::vector<Candidate>& candidates;
};

// The files of the list that may stand at file i's target without blocking it: the
// file itself when only letter case or composition changes, and the files whose
// names look alike and that change, as phase 1 of the move clears them away first.
QVarLengthArray<size_t, 4> clearingFiles(const DiskContext& c, size_t i)
{
    QVarLengthArray<size_t, 4> clearing;
    if (c.targets[i] == c.list.own[i])
        clearing.push_back(i);
    c.list.ownIndex->forEachMatch(c.targets[i], [&](size_t j) {
        if (j != i && c.candidates[j].changed)
            clearing.push_back(j);
    });
    return clearing;
}

// A listing settles a target that looks like `alike` entries when every one of them
// is one of the clearing files: whatever the folder finds there is then one of them,
// however it compares names.
bool settledByListing(const DiskContext& c, const FolderListing& listing, quint32 alike,
                      const QVarLengthArray<size_t, 4>& clearing)
{
    quint32 known = 0;
    for (size_t j : clearing)
        if (listing.mayHoldExactly(c.list.files[j].url.lastPathComponentView()))
            ++known;
    return alike <= known;
}

// Whether the folder holds, under the target or a look-alike of it, an entry that is
// neither the file itself nor a file that clears away.
bool takenInFolder(const DiskContext& c, FolderQuery& disk, const Folder& folder, size_t i,
                   const QVarLengthArray<size_t, 4>& clearing)
{
    std::optional<std::optional<FileIdentity>> own;
    std::vector<std::optional<FileIdentity>> cleared;
    auto identityOf = [&](size_t j) {
        return disk.entry(folder.path, c.list.files[j].url.lastPathComponent());
    };
    for (const QString& name : lookAlikes(c.newNames[i])) {
        const std::optional<FileIdentity> found = disk.entry(folder.path, name);
        if (!found)
            continue;
        if (!own)
            own = identityOf(i);
        if (*own == found)
            continue;
        if (cleared.empty())
            for (size_t j : clearing)
                cleared.push_back(j == i ? *own : identityOf(j));
        if (std::find(cleared.begin(), cleared.end(), found) == cleared.end())
            return true;
    }
    return false;
}

// Asks the disk about the targets that nothing else settled: an entry found there
// blocks the rename unless it is the file itself (same device and inode: a folder that
// ignores letter case finds the file under its new case) or a file of the list that
// moves away first. Where many targets share a folder, one listing of it settles
// most of them at once: a query costs a couple of microseconds here, and a folder of
// 20,000 names lists in a few milliseconds.
void askDisk(const DiskContext& c, const std::vector<size_t>& asking, int threads, FolderListings* kept,
             std::vector<Problem>& out, DiskBasis* basis)
{
    constexpr qsizetype kListingFrom = 64;
    std::unordered_map<const Folder*, qsizetype> perFolder;
    for (size_t i : asking)
        ++perFolder[c.targets[i].folder];
    std::unordered_map<const Folder*, std::shared_ptr<const FolderListing>> listings;
    for (const auto& [folder, n] : perFolder) {
        if (n < kListingFrom)
            continue;
        auto listing =
            kept ? kept->current(folder->path) : std::make_shared<const FolderListing>(folder->path);
        if (listing->isValid()) {
            if (basis)
                basis->listings.emplace_back(folder->path, listing);
            listings.emplace(folder, std::move(listing));
        }
    }

    std::atomic<bool> askedDisk{false};
    const qsizetype count = qsizetype(asking.size());
    Parallel::forEachSlice(count, std::min(threads, Parallel::threadsFor(count, 256)),
                           [&](qsizetype begin, qsizetype end, int) {
                               FolderQuery disk;
                               const Folder* folder = nullptr;
                               const FolderListing* listing = nullptr;
                               for (qsizetype k = begin; k < end; ++k) {
                                   const size_t i = asking[size_t(k)];
                                   if (c.targets[i].folder != folder) {
                                       folder = c.targets[i].folder;
                                       const auto found = listings.find(folder);
                                       listing = found != listings.end() ? found->second.get() : nullptr;
                                   }
                                   // Most targets look like no entry at all: settled
                                   // before anything else is asked.
                                   const quint32 alike = listing ? listing->looseCount(c.newNames[i]) : 1;
                                   if (alike == 0)
                                       continue;
                                   const QVarLengthArray<size_t, 4> clearing = clearingFiles(c, i);
                                   if (listing && settledByListing(c, *listing, alike, clearing))
                                       continue;
                                   askedDisk.store(true, std::memory_order_relaxed);
                                   if (takenInFolder(c, disk, *folder, i, clearing))
                                       out[i] = Problem::takenOnDisk;
                               }
                           });
    if (basis && askedDisk.load())
        basis->askedDisk = true;
}

} // namespace

std::optional<QString> text(Problem problem)
{
    switch (problem) {
    case Problem::none:
        return std::nullopt;
    case Problem::empty:
        return L(QStringLiteral("Tên trống"));
    case Problem::forbiddenCharacter:
        return L(QStringLiteral("Tên không được có dấu / hoặc :"));
    case Problem::tooLong:
        return L(QStringLiteral("Tên quá dài"));
    case Problem::duplicateInList:
        return L(QStringLiteral("Trùng tên với file khác trong danh sách"));
    case Problem::takenOnDisk:
        return L(QStringLiteral("Đã có file tên này trong thư mục"));
    case Problem::heldBack:
        return L(QStringLiteral("Đi cùng một file đang cần sửa tên"));
    }
    return std::nullopt;
}

std::vector<Problem> check(const std::vector<RenameFile>& files, const std::vector<QString>& newNames,
                           PlanCache* cache, DiskBasis* basis)
{
    const qsizetype count = qsizetype(std::min(files.size(), newNames.size()));
    // Unchanged names never have a problem: typing a find text that matches nothing
    // costs no checks at all.
    if (!anyChanged(files, newNames, count))
        return std::vector<Problem>(size_t(count), Problem::none);
    const int threads = Parallel::threadsFor(count, kFilesPerThread);

    const std::shared_ptr<const ListKeys> list = listKeysFor(files, size_t(count), threads, cache);
    if (basis)
        basis->list = list;

    // Whether each file changes, and the key of every new name, changed or not: the
    // checks of one file look at the others too.
    std::vector<Candidate> candidates(static_cast<size_t>(count));
    std::vector<Key> targets(static_cast<size_t>(count));
    std::vector<QString> foldedTargets(static_cast<size_t>(count)); // null for plain ASCII names
    Parallel::forEachSlice(count, threads, [&](qsizetype begin, qsizetype end, int) {
        for (qsizetype k = begin; k < end; ++k) {
            const size_t i = size_t(k);
            const QString& newName = newNames[i];
            const bool ascii = Text::isAscii(newName);
            candidates[i].changed = list->changes(i, newName, ascii);
            if (ascii) {
                targets[i] = Key(list->folderOf[i], newName, true);
            } else {
                foldedTargets[i] = folded(newName);
                targets[i] = Key(list->folderOf[i], foldedTargets[i], false);
            }
        }
    });
    const KeyIndex targetIndex(targets);

    std::vector<Problem> out(size_t(count), Problem::none);
    std::vector<char> unsettled(size_t(count), 0);
    Parallel::forEachSlice(count, threads, [&](qsizetype begin, qsizetype end, int) {
        for (qsizetype k = begin; k < end; ++k) {
            const size_t i = size_t(k);
            const ItemContext item{i, newNames[i], *list, targets, targetIndex, newNames, candidates};
            Answer answer;
            for (const auto check : kChecks)
                if ((answer = check(item)))
                    break;
            if (answer)
                out[i] = *answer;
            else
                unsettled[i] = 1;
        }
    });
    std::vector<size_t> asking;
    for (size_t i = 0; i < unsettled.size(); ++i)
        if (unsettled[i])
            asking.push_back(i);
    askDisk(DiskContext{*list, targets, newNames, candidates}, asking, threads,
            cache ? &cache->folders : nullptr, out, basis);
    return out;
}

bool isListOf(const ListKeys& keys, const std::vector<RenameFile>& files)
{
    return keys.files == files;
}

} // namespace NameValidation
