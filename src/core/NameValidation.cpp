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

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// FNV-1a over the UTF-16 units of a folded key. Plain ASCII names are their own key
// once lower-cased, which is done on the fly: most names cost no allocation at all.
quint64 unitsHash(QStringView units, bool lowerAsciiOnTheFly)
{
    quint64 h = 0xCBF29CE484222325ull;
    for (QChar c : units)
        h = (h ^ (lowerAsciiOnTheFly ? lowerAscii(c.unicode()) : c.unicode())) * 0x100000001B3ull;
    return h;
}

Problem problemOfName(QStringView name)
{
    // Not starting with a dot, a name has an empty stem only when it is empty itself.
    if (name.isEmpty() || name.startsWith(u'.'))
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
        m_all.push_back({owned, key, mixed(unitsHash(key, false))});
        m_last = &m_all.back();
        return m_last;
    }

private:
    std::deque<Folder> m_all;
    const Folder* m_last = nullptr;
};

// A name in a folder as the list compares them. The text is a view into the list's
// own strings (the new names and the files' paths, which outlive the check); only a
// name that is not plain ASCII gets a folded copy.
struct Key {
    const Folder* folder = nullptr;
    QStringView text;  // plain ASCII, compared lower-cased
    QString folded;    // otherwise: lower-cased and composed
    quint64 hash = 0;

    Key() = default;
    Key(const Folder* f, QStringView name)
        : folder(f)
    {
        if (Text::isAscii(name)) {
            text = name;
        } else {
            folded = ::NameValidation::folded(name.toString());
            text = folded;
        }
        hash = mixed(f->hash ^ unitsHash(text, folded.isNull()));
    }
    Key(Key&& other) noexcept { *this = std::move(other); }
    Key& operator=(Key&& other) noexcept
    {
        folder = other.folder;
        hash = other.hash;
        const bool own = !other.folded.isNull();
        folded = std::move(other.folded);
        text = own ? QStringView(folded) : other.text;
        return *this;
    }

    bool operator==(const Key& other) const
    {
        if (hash != other.hash || text.size() != other.text.size())
            return false;
        if (folder != other.folder && folder->key != other.folder->key)
            return false;
        const bool lowerThis = folded.isNull();
        const bool lowerOther = other.folded.isNull();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t a = lowerThis ? lowerAscii(text[i].unicode()) : text[i].unicode();
            const char16_t b = lowerOther ? lowerAscii(other.text[i].unicode()) : other.text[i].unicode();
            if (a != b)
                return false;
        }
        return true;
    }
};

struct Candidate {
    const QString* newName = nullptr;
    bool changed = false;
    Problem early = Problem::none;
    Key target;  // the new name in the file's folder
    Key own;     // the file itself (empty when it is the target: unchanged spelling)
    const Key& ownKey() const { return own.folder ? own : target; }
};

void makeCandidate(Candidate& c, const RenameFile& file, const QString& newName, Folders& folders)
{
    c.newName = &newName;
    const QStringView current = file.url.lastPathComponentView();
    const bool sameSpelling = newName == current;
    c.changed = !sameSpelling && !Text::canonicallyEqual(newName, current);
    const Folder* folder = folders.find(file.url.folderPathView());
    c.target = Key(folder, newName);
    if (!sameSpelling)
        c.own = Key(folder, current);
    if (c.changed)
        c.early = problemOfName(newName);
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
        if (newNames[size_t(i)] != current && !Text::canonicallyEqual(newNames[size_t(i)], current))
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
    // Folders are counted by the thread-local records the candidates point at (a long
    // run of one folder shares one), then by path.
    std::unordered_map<const Folder*, qsizetype> perRecord;
    const Folder* last = nullptr;
    qsizetype run = 0;
    for (size_t i : asking) {
        const Folder* folder = candidates[i].target.folder;
        if (folder != last) {
            if (last)
                perRecord[last] += run;
            last = folder;
            run = 0;
        }
        ++run;
    }
    if (last)
        perRecord[last] += run;
    QHash<QString, qsizetype> perFolder;
    for (const auto& [folder, n] : perRecord)
        perFolder[folder->path] += n;
    std::unordered_map<const Folder*, std::shared_ptr<const FolderListing>> listings;
    QHash<QString, std::shared_ptr<const FolderListing>> byPath;
    for (const auto& [folder, n] : perRecord) {
        if (perFolder.value(folder->path) < kListingFrom)
            continue;
        auto& listing = byPath[folder->path];
        if (!listing)
            listing = FolderListing::current(folder->path);
        if (listing->isValid())
            listings.emplace(folder, listing);
    }

    const qsizetype count = qsizetype(asking.size());
    Parallel::forEachSlice(count, std::min(threads, Parallel::threadsFor(count, 256)),
                           [&](qsizetype begin, qsizetype end, int) {
                               FolderQuery disk;
                               const Folder* folder = nullptr;
                               const FolderListing* listing = nullptr;
                               for (qsizetype k = begin; k < end; ++k) {
                                   const Candidate& c = candidates[asking[size_t(k)]];
                                   if (c.target.folder != folder) {
                                       folder = c.target.folder;
                                       const auto found = listings.find(folder);
                                       listing = found != listings.end() ? found->second.get() : nullptr;
                                   }
                                   if (listing && !listing->mayContain(*c.newName))
                                       continue;
                                   if (disk.exists(folder->path, *c.newName))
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
            makeCandidate(candidates[size_t(i)], files[size_t(i)], newNames[size_t(i)], folders[size_t(part)]);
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
