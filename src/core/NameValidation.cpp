#include "core/NameValidation.h"

#include "core/Parallel.h"
#include "language/Lang.h"
#include "platform/FileQuery.h"
#include "platform/Text.h"

#include <QHash>

#include <deque>
#include <memory>
#include <unordered_map>

namespace NameValidation {

namespace {

// Below this many files per thread a second thread costs more than it saves.
constexpr qsizetype kFilesPerThread = 1500;

// Keys compare as the names do: ignoring case, and equal under canonical equivalence.
QString folded(const QString& text) { return Text::nfc(Text::lowercased(text)); }

// Hash tables take buckets from the low bits: mix the high bits down (splitmix64).
quint64 mixed(quint64 h)
{
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

Problem problemOfName(const QString& name)
{
    if (name.startsWith(u'.') || FileUrl::stemOf(name).isEmpty())
        return Problem::empty;
    if (name.contains(u'/') || name.contains(u':'))
        return Problem::forbiddenCharacter;
    if (Text::utf8Length(name) > 255)
        return Problem::tooLong;
    return Problem::none;
}

struct Folder {
    QString path;  // as it stands, without a trailing separator
    QString key;   // lower-cased and composed
    quint64 hash = 0;
};

// The folders met by one thread. A list holds long runs of files of one folder, so
// the last one is remembered; entries never move, so candidates point at them.
class Folders {
public:
    const Folder* find(QStringView path)
    {
        if (m_last && m_last->path == path)
            return m_last;
        const QString owned = path.toString();
        const QString key = folded(owned);
        m_all.push_back({owned, key, mixed(::qHash(key))});
        m_last = &m_all.back();
        return m_last;
    }

private:
    std::deque<Folder> m_all;
    const Folder* m_last = nullptr;
};

// A name in a folder as the list compares them. The keys are made on the worker
// threads and never copied into the tables, which hold positions in the list.
struct Key {
    const Folder* folder = nullptr;
    QString name;  // lower-cased and composed
    quint64 hash = 0;

    Key() = default;
    Key(const Folder* f, QString n) : folder(f), name(std::move(n)), hash(mixed(f->hash ^ ::qHash(name))) {}
    bool operator==(const Key& other) const
    {
        return hash == other.hash && name == other.name
            && (folder == other.folder || folder->key == other.folder->key);
    }
};

struct Candidate {
    QString newName;
    bool changed = false;
    Problem early = Problem::none;
    Key target;  // the new name in the file's folder
    Key own;     // the file itself (empty when it is the target: unchanged spelling)
    const Key& ownKey() const { return own.folder ? own : target; }
};

Candidate candidate(const RenameFile& file, const QString& newName, Folders& folders)
{
    Candidate c;
    c.newName = newName;
    const QStringView current = file.url.lastPathComponentView();
    c.changed = newName != current && !Text::canonicallyEqual(newName, current.toString());
    const Folder* folder = folders.find(file.url.folderPathView());
    c.target = Key(folder, folded(newName));
    if (newName != current)
        c.own = Key(folder, folded(current.toString()));
    if (c.changed)
        c.early = problemOfName(newName);
    return c;
}

// An open-addressing table over the candidates' keys: one slot holds a hash, a
// position in the list and a count, so a look-up touches one small array and the
// one candidate whose hash matches.
class KeyTable {
public:
    KeyTable(const std::vector<Candidate>& candidates, const Key& (*keyOf)(const Candidate&))
        : m_candidates(candidates)
        , m_keyOf(keyOf)
    {
        size_t capacity = 16;
        while (capacity < 2 * candidates.size())
            capacity *= 2;
        m_slots.resize(capacity);
        m_mask = capacity - 1;
        for (size_t i = 0; i < candidates.size(); ++i) {
            Slot& slot = find(keyOf(candidates[i]));
            if (slot.count++ == 0) {
                slot.hash = keyOf(candidates[i]).hash;
                slot.position = quint32(i);
            }
        }
    }

    quint32 count(const Key& key) const { return const_cast<KeyTable*>(this)->find(key).count; }

private:
    struct Slot {
        quint64 hash = 0;
        quint32 position = 0;
        quint32 count = 0;  // 0: empty
    };

    Slot& find(const Key& key)
    {
        for (size_t at = key.hash & m_mask;; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (slot.count == 0 || (slot.hash == key.hash && m_keyOf(m_candidates[slot.position]) == key))
                return slot;
        }
    }

    const std::vector<Candidate>& m_candidates;
    const Key& (*m_keyOf)(const Candidate&);
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

const Key& targetOf(const Candidate& c) { return c.target; }
const Key& ownOf(const Candidate& c) { return c.ownKey(); }

// The problem found without the disk; nothing when only the disk can tell.
std::optional<Problem> problemBeforeDisk(const Candidate& c, const KeyTable& newNames, const KeyTable& listFiles)
{
    if (!c.changed)
        return Problem::none;
    if (c.early != Problem::none)
        return c.early;
    if (newNames.count(c.target) > 1)
        return Problem::duplicateInList;
    // The target folds to the file itself: only letter case (or composition) changes.
    if (c.target == c.ownKey())
        return Problem::none;
    // Whatever is in the way is a file of the list: the two-phase move clears it
    // before any file takes its final name. Asked before the disk, as the answer is
    // the same either way and the table is far cheaper.
    if (listFiles.count(c.target) > 0)
        return Problem::none;
    return std::nullopt;
}

bool anyChanged(const std::vector<RenameFile>& files, const std::vector<QString>& newNames, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView current = files[size_t(i)].url.lastPathComponentView();
        if (newNames[size_t(i)] != current && !Text::canonicallyEqual(newNames[size_t(i)], current.toString()))
            return true;
    }
    return false;
}

// Asks the disk about the targets that nothing else settled. Where many targets share
// a folder, one listing of it rules out most of them at once: a query costs a couple
// of microseconds here, and a folder of 20,000 names lists in a few milliseconds.
void askDisk(const std::vector<Candidate>& candidates, const std::vector<size_t>& asking, int threads,
             std::vector<Problem>& out)
{
    constexpr qsizetype kListingFrom = 64;
    QHash<QString, qsizetype> perFolder;
    for (size_t i : asking)
        ++perFolder[candidates[i].target.folder->path];
    std::unordered_map<QString, std::unique_ptr<FolderListing>> listings;
    for (auto it = perFolder.cbegin(); it != perFolder.cend(); ++it)
        if (it.value() >= kListingFrom)
            listings.emplace(it.key(), std::make_unique<FolderListing>(it.key()));

    const qsizetype count = qsizetype(asking.size());
    Parallel::forEachSlice(count, std::min(threads, Parallel::threadsFor(count, 256)),
                           [&](qsizetype begin, qsizetype end, int) {
                               FolderQuery disk;
                               for (qsizetype k = begin; k < end; ++k) {
                                   const Candidate& c = candidates[asking[size_t(k)]];
                                   const QString& folder = c.target.folder->path;
                                   const auto listing = listings.find(folder);
                                   if (listing != listings.end() && listing->second->isValid()
                                       && !listing->second->mayContain(c.newName))
                                       continue;
                                   if (disk.exists(folder, c.newName))
                                       out[asking[size_t(k)]] = Problem::takenOnDisk;
                               }
                           });
}

}  // namespace

std::optional<QString> text(Problem problem)
{
    switch (problem) {
    case Problem::none: return std::nullopt;
    case Problem::empty: return L(QStringLiteral("Tên trống"));
    case Problem::forbiddenCharacter: return L(QStringLiteral("Tên không được có dấu / hoặc :"));
    case Problem::tooLong: return L(QStringLiteral("Tên quá dài"));
    case Problem::duplicateInList: return L(QStringLiteral("Trùng tên với file khác trong danh sách"));
    case Problem::takenOnDisk: return L(QStringLiteral("Đã có file tên này trong thư mục"));
    }
    return std::nullopt;
}

std::vector<Problem> check(const std::vector<RenameFile>& files, const std::vector<QString>& newNames)
{
    const qsizetype count = qsizetype(std::min(files.size(), newNames.size()));
    // Unchanged names never have a problem: typing a find text that matches nothing
    // costs no checks at all.
    if (!anyChanged(files, newNames, count))
        return std::vector<Problem>(size_t(count), Problem::none);
    const int threads = Parallel::threadsFor(count, kFilesPerThread);

    std::vector<Candidate> candidates(static_cast<size_t>(count));
    std::vector<Folders> folders(static_cast<size_t>(threads));
    Parallel::forEachSlice(count, threads, [&](qsizetype begin, qsizetype end, int part) {
        for (qsizetype i = begin; i < end; ++i)
            candidates[size_t(i)] = candidate(files[size_t(i)], newNames[size_t(i)], folders[size_t(part)]);
    });

    // Every file counts, changed or not: a new name equal to a neighbour's unchanged
    // name is a duplicate.
    const KeyTable targets(candidates, targetOf);
    const KeyTable listFiles(candidates, ownOf);

    std::vector<Problem> out(size_t(count), Problem::none);
    std::vector<char> unsettled(size_t(count), 0);
    Parallel::forEachSlice(count, threads, [&](qsizetype begin, qsizetype end, int) {
        for (qsizetype i = begin; i < end; ++i) {
            const std::optional<Problem> found = problemBeforeDisk(candidates[size_t(i)], targets, listFiles);
            if (found)
                out[size_t(i)] = *found;
            else
                unsettled[size_t(i)] = 1;
        }
    });
    std::vector<size_t> asking;
    for (size_t i = 0; i < unsettled.size(); ++i)
        if (unsettled[i])
            asking.push_back(i);
    askDisk(candidates, asking, threads, out);
    return out;
}

}  // namespace NameValidation
