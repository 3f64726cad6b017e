// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/BatchJournal.h"

#include "files/Rollback.h"
#include "language/Lang.h"
#include "platform/FileOps.h"
#include "platform/JsonText.h"
#include "platform/Uuid.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <memory>
#include <mutex>

namespace RenameEngine::BatchJournal
{

namespace
{

std::mutex g_directoryLock;
QString g_directory;

// The most files a batch can move: the list holds no more.
constexpr qsizetype maxEntries = 20000;

// The largest journal recovery reads: far beyond any batch the list can hold.
constexpr qint64 maxJournalSize = qint64(1) << 30;

const QString tempPrefix = QStringLiteral(".nomira-");
const QRegularExpression
    uuidForm(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

// The files of one batch's journal share a stem: "rename-journal-<UUID>". Beside the journal: its lock, held
// while its batch runs; the mark of phase 2; the places of the files when a rollback began; and the log of
// the files that came home since. The marks are created without a flush: after a process is killed the kernel
// still has them, and they matter only while files are away.
struct Stem {
    QString base; // the folder and the stem

    QString journal() const { return base + QStringLiteral(".json"); }
    QString lock() const { return base + QStringLiteral(".lock"); }
    QString phase2() const { return base + QStringLiteral(".phase2"); }
    QString state() const { return base + QStringLiteral(".state"); }
    QString done() const { return base + QStringLiteral(".done"); }
    QString legacyRollback() const { return base + QStringLiteral(".rollback"); }

    // Everything but the journal and the lock, and any write of them cut short.
    void removeCompanions() const
    {
        FileOps::removeFile(phase2());
        FileOps::removeFile(state());
        FileOps::removeFile(done());
        FileOps::removeFile(legacyRollback());
        removeUnfinishedWrites();
    }
    // The journal first: companions without a journal mean nothing. Called with the
    // lock held; the lock file goes last.
    void removeAll() const
    {
        FileOps::removeFile(journal());
        removeCompanions();
        FileOps::removeFile(lock());
    }
    void removeUnfinishedWrites() const
    {
        const QFileInfo info(base);
        QDir folder(info.path());
        const QStringList names = folder.entryList({info.fileName() + QStringLiteral(".json.new-*"),
                                                    info.fileName() + QStringLiteral(".state.new-*")},
                                                   QDir::Files | QDir::System | QDir::Hidden);
        for (const QString& name : names)
            FileOps::removeFile(folder.filePath(name));
    }
};

// The lock that keeps batches of all windows and programs of this user apart.
QString batchLockPath()
{
    return directory() + QStringLiteral("/rename-batch.lock");
}

// The stems of every journal or leftover of one in the folder.
QStringList stemsIn(const QString& folder)
{
    static const QRegularExpression form(
        QStringLiteral("^(rename-journal-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})"
                       "\\.(?:json|lock|phase2|state|done|rollback)(?:\\.new-.*)?$"));
    QStringList stems;
    QString error;
    const auto entries = FileOps::listDirectory(folder, &error);
    if (!entries)
        return stems;
    for (const FileOps::DirEntry& entry : *entries) {
        const QRegularExpressionMatch match = form.match(entry.name);
        if (match.hasMatch() && !stems.contains(match.captured(1)))
            stems << match.captured(1);
    }
    stems.sort();
    return stems;
}

// A path recovery may act on: absolute, with no empty, "." or ".." component.
bool isCleanAbsolute(const QString& path)
{
    if (!path.startsWith(u'/') || path.size() < 2)
        return false;
    const QStringList parts = path.mid(1).split(u'/');
    for (const QString& part : parts)
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

std::optional<FileUrl> pathMember(const QJsonObject& object, const char* key)
{
    QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString() || !isCleanAbsolute(value.toString()))
        return std::nullopt;
    return FileUrl::fromPath(value.toString());
}

QByteArray idText(const FileOps::EntryId& id)
{
    return identityText(FileIdentity{id.device, id.inode});
}

std::optional<FileOps::EntryId> idMember(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    const std::optional<FileIdentity> id = identityFromText(value.toString().toLatin1());
    if (!id)
        return std::nullopt;
    return FileOps::EntryId{id->device, id->inode};
}

// The folder part of a native path, without its last separator.
QByteArray nativeFolder(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/'));
}

// Where an unreadable journal is put aside: it keeps its bytes, and the next start
// does not report it again.
QString asideName()
{
    return directory() + QStringLiteral("/rename-journal-unreadable-") + newUuidString() +
           QStringLiteral(".json");
}

QByteArray encodePlaces(const std::vector<Place>& places)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(places.size()) + 1);
    for (Place place : places)
        bytes += char(place);
    bytes += '\n';
    return bytes;
}

std::optional<std::vector<Place>> decodePlaces(const QByteArray& bytes, size_t count)
{
    if (bytes.size() != qsizetype(count) + 1 || !bytes.endsWith('\n'))
        return std::nullopt;
    std::vector<Place> places;
    places.reserve(count);
    for (qsizetype i = 0; i < qsizetype(count); ++i) {
        const char c = bytes[i];
        if (c != 'o' && c != 't' && c != 'f' && c != 'u' && c != 'v')
            return std::nullopt;
        places.push_back(Place(c));
    }
    return places;
}

// The log of the rollback's moves since the places were recorded: one line per move,
// the entry's index and the place it reached. A line cut short by a kill is ignored:
// its move was the last thing that happened, and the disk shows it.
QByteArray doneLine(size_t index, Place now)
{
    return QByteArray::number(qulonglong(index)) + ' ' + char(now) + '\n';
}

std::optional<std::vector<std::pair<size_t, Place>>> decodeDone(const QByteArray& bytes, size_t count)
{
    std::vector<std::pair<size_t, Place>> done;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        bool ok = false;
        const qulonglong index = fields.value(0).toULongLong(&ok);
        if (!ok || index >= count || fields.size() != 2 || (fields[1] != "o" && fields[1] != "t"))
            return std::nullopt;
        done.push_back({size_t(index), Place(fields[1][0])});
    }
    return done;
}

// What one recovery found and did.
struct Outcome {
    qsizetype restored = 0;
    qsizetype unreachable = 0;
    std::vector<StrandedFile> stranded;
    QStringList unreadable;         // where each journal that could not be read now lies
    std::vector<StrandedFile> left; // at new names that an old journal cannot vouch for

    void add(Outcome other)
    {
        restored += other.restored;
        unreachable += other.unreachable;
        stranded.insert(stranded.end(), other.stranded.begin(), other.stranded.end());
        unreadable += other.unreadable;
        left.insert(left.end(), other.left.begin(), other.left.end());
    }
    bool anything() const
    {
        return restored > 0 || unreachable > 0 || !stranded.empty() || !unreadable.isEmpty() || !left.empty();
    }
};

QString messageOf(const Outcome& outcome)
{
    QStringList lines;
    if (outcome.restored > 0 || outcome.unreachable > 0 || !outcome.stranded.empty())
        lines << LN(QStringLiteral("Lần đổi tên trước bị gián đoạn. Đã trả lại tên cũ cho %d file."),
                    outcome.restored);
    if (outcome.unreachable > 0)
        lines << LN(QStringLiteral("%d file chưa tới được (thư mục đã bị dời đi hoặc ổ đĩa chưa gắn vào). "
                                   "Nomira sẽ thử lại khi mở lần sau."),
                    outcome.unreachable);
    if (!outcome.stranded.empty())
        lines << strandedText(outcome.stranded);
    if (!outcome.left.empty()) {
        QString text =
            LN(QStringLiteral("%d file được để nguyên ở tên mới: nhật ký của phiên bản cũ không cho biết "
                              "chúng có thuộc lần đổi tên bị gián đoạn hay không."),
               qsizetype(outcome.left.size()));
        for (size_t i = 0; i < outcome.left.size() && i < 5; ++i)
            text += u'\n' + NativePath::displayed(outcome.left[i].url.path());
        lines << text;
    }
    for (const QString& aside : outcome.unreadable)
        lines << L(QStringLiteral("Không đọc được nhật ký đổi tên: %@"), {aside});
    return lines.join(u'\n');
}

// Puts a journal that Nomira cannot vouch for aside, untouched, with its companions
// cleared so that they never speak for another.
void setAside(const Stem& stem, Outcome& outcome)
{
    const QString aside = asideName();
    QString ignored;
    const bool moved = FileOps::moveItem(stem.journal(), aside, &ignored);
    if (moved)
        stem.removeAll();
    outcome.unreadable << (moved ? aside : stem.journal());
}

// Where each file of a journal lay when its batch or its last recovery stopped, as far
// as the marks tell; nothing when the marks themselves cannot be read.
std::optional<std::vector<Place>> recordedPlaces(const Stem& stem, const std::vector<Entry>& entries,
                                                 const HeldFolders& folders,
                                                 const std::vector<bool>& reachable)
{
    const size_t n = entries.size();
    QString error;
    if (FileOps::entryExists(stem.state())) {
        std::optional<QByteArray> bytes = FileOps::readPrivateFile(stem.state(), maxJournalSize, &error);
        std::optional<std::vector<Place>> places = bytes ? decodePlaces(*bytes, n) : std::nullopt;
        if (!places)
            return std::nullopt;
        if (FileOps::entryExists(stem.done())) {
            std::optional<QByteArray> log = FileOps::readPrivateFile(stem.done(), maxJournalSize, &error);
            auto done = log ? decodeDone(*log, n) : std::nullopt;
            if (!done)
                return std::nullopt;
            for (const auto& [i, now] : *done)
                (*places)[i] = now;
        }
        return places;
    }

    // No rollback began: phase 1 moves files from their old names to temporary ones,
    // phase 2 from temporary names to new ones; a temporary name is the batch's alone.
    const bool phase2 = FileOps::entryExists(stem.phase2());
    std::vector<Place> places(n);
    std::vector<bool> atTemp(n);
    qsizetype lastAtTemp = -1;
    for (size_t i = 0; i < n; ++i) {
        atTemp[i] = reachable[i] && folders.exists(entries[i], i, Place::temp);
        if (atTemp[i])
            lastAtTemp = qsizetype(i);
    }
    const bool legacyRollback = FileOps::entryExists(stem.legacyRollback());
    for (size_t i = 0; i < n; ++i) {
        if (!reachable[i]) {
            places[i] = phase2 ? Place::tempOrFinal : Place::tempOrOriginal;
        } else if (atTemp[i]) {
            places[i] = Place::temp;
        } else if (legacyRollback) {
            // Earlier versions marked only that a rollback began: a file before the
            // last one at a temporary name, and not back home, is at its new name.
            const bool moved = lastAtTemp >= 0 ? qsizetype(i) < lastAtTemp : phase2;
            places[i] =
                moved && !folders.exists(entries[i], i, Place::original) ? Place::final : Place::original;
        } else {
            places[i] = phase2 ? Place::final : Place::original;
        }
    }
    return places;
}

// A folder is reachable when it is the folder the batch moved its files in, held open
// so that nothing made or linked at its path meanwhile can stand in for it. Journals
// of earlier versions did not record the folder: there it must hold at least one of
// the names of its entries (a mount point left empty by an unplugged drive holds none).
std::vector<bool> reachableEntries(const std::vector<Entry>& entries, const HeldFolders& folders)
{
    std::vector<bool> reachable(entries.size());
    QHash<const FileOps::OpenFolder*, bool> holdsAName;
    for (size_t i = 0; i < entries.size(); ++i) {
        const FileOps::OpenFolder* folder = folders.of(i);
        if (!folder || entries[i].folder)
            continue;
        bool& holds = holdsAName[folder];
        holds = holds || folders.exists(entries[i], i, Place::original) ||
                folders.exists(entries[i], i, Place::temp) || folders.exists(entries[i], i, Place::final);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const FileOps::OpenFolder* folder = folders.of(i);
        reachable[i] = folder && (entries[i].folder || holdsAName.value(folder));
    }
    return reachable;
}

// Whether two names of an entry are one file (the second name a kill between link()
// and unlink() leaves), and the file the batch moved where that is recorded.
// A journal of version 1 does not say which files its batch moved. A file that its
// batch renamed changed (its status, at the rename) after the journal was written; one
// that did not is not taken on the journal's word alone. Two seconds of slack for
// file systems that keep coarse times.
bool changedSince(const QString& path, const QDateTime& written)
{
    const QFileInfo info(path);
    return info.exists() && written.isValid() && info.metadataChangeTime() >= written.addSecs(-2);
}

bool sameFile(const Entry& entry, size_t i, const HeldFolders& folders, Place a, Place b)
{
    const std::optional<FileOps::EntryId> first = folders.idAt(entry, i, a);
    return first && first == folders.idAt(entry, i, b) && (!entry.file || first == entry.file);
}

// Settles what the disk says about a reachable entry before anything moves: which of
// two possible places holds the file, a file that came home just before the kill, and
// the second name that a kill between link() and unlink() leaves (only the extra name
// is removed, after both are seen to be the same file).
Place settle(const Entry& entry, size_t i, const HeldFolders& folders, Place place)
{
    auto exists = [&](Place at) { return folders.exists(entry, i, at); };
    if (place == Place::tempOrOriginal)
        place = exists(Place::temp) ? Place::temp : Place::original;
    else if (place == Place::tempOrFinal)
        place = exists(Place::temp) ? Place::temp : Place::final;

    if (place == Place::temp) {
        if (!exists(Place::temp))
            return Place::original;
        if (sameFile(entry, i, folders, Place::temp, Place::original)) {
            folders.remove(entry, i, Place::temp);
            return Place::original;
        }
        if (sameFile(entry, i, folders, Place::temp, Place::final))
            folders.remove(entry, i, Place::final);
    } else if (place == Place::final) {
        // Stepping aside to the temporary name may have been the last move.
        if (exists(Place::temp))
            return settle(entry, i, folders, Place::temp);
        if (!exists(Place::final))
            return Place::original;
        if (sameFile(entry, i, folders, Place::final, Place::original)) {
            folders.remove(entry, i, Place::final);
            return Place::original;
        }
    }
    return place;
}

// Rolls back one journal whose lock is held.
void recoverJournal(const Stem& stem, Outcome& outcome)
{
    // A write cut short never reached its place: what it was to say never happened.
    stem.removeUnfinishedWrites();
    if (!FileOps::entryExists(stem.journal())) {
        stem.removeAll();
        return;
    }
    QString error;
    std::optional<QByteArray> bytes = FileOps::readPrivateFile(stem.journal(), maxJournalSize, &error);
    std::optional<std::vector<Entry>> decoded = bytes ? decode(*bytes) : std::nullopt;
    if (!decoded) {
        setAside(stem, outcome);
        return;
    }
    const std::vector<Entry>& entries = *decoded;
    const HeldFolders folders(entries);
    const std::vector<bool> reachable = reachableEntries(entries, folders);
    std::optional<std::vector<Place>> recorded = recordedPlaces(stem, entries, folders, reachable);
    if (!recorded) {
        setAside(stem, outcome);
        return;
    }
    std::vector<Place> places = std::move(*recorded);

    qsizetype pending = 0;     // away from home, and reachable now
    qsizetype unreachable = 0; // perhaps away, and out of reach now
    const QDateTime written = QFileInfo(stem.journal()).lastModified();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (reachable[i])
            places[i] = settle(entries[i], i, folders, places[i]);
        if (reachable[i] && places[i] == Place::final && !entries[i].file &&
            !changedSince(entries[i].final.path(), written)) {
            outcome.left.push_back({entries[i].final, false, entries[i].original});
            places[i] = Place::original; // not the batch's to take: left where it is
        }
        const bool away = places[i] != Place::original;
        pending += away && reachable[i];
        unreachable += away && !reachable[i];
    }
    outcome.unreachable += unreachable;
    if (pending == 0) {
        // Nothing to move; what is out of reach is read the same way next time.
        if (unreachable == 0)
            stem.removeAll();
        return;
    }

    // The places as they are now, durably, before the first move: a kill during this
    // recovery leaves a state that the next one reads the same way.
    if (!FileOps::writeFileDurably(stem.state(), encodePlaces(places), &error)) {
        outcome.unreachable += pending; // tried again at the next start
        return;
    }
    FileOps::removeFile(stem.done());

    std::vector<Place> reachablePlaces = places;
    for (size_t i = 0; i < entries.size(); ++i)
        if (!reachable[i])
            reachablePlaces[i] = Place::original; // not moved by this pass
    const QString doneLog = stem.done();
    RollbackOutcome rolled = rollBack(entries, folders, reachablePlaces, [&](size_t i, Place now) {
        FileOps::appendToFile(doneLog, doneLine(i, now));
    });
    outcome.restored += rolled.restored;
    std::vector<StrandedFile> stranded = strandedFiles(entries, reachablePlaces, rolled.stranded);
    outcome.stranded.insert(outcome.stranded.end(), stranded.begin(), stranded.end());

    if (rolled.stranded.empty() && unreachable == 0)
        stem.removeAll();
}

// Recovers every journal in the folder whose batch is not running.
Outcome recoverAll()
{
    Outcome outcome;
    const QString folder = directory();
    for (const QString& name : stemsIn(folder)) {
        const Stem stem{folder + u'/' + name};
        // A batch of another process (or of this one) holds the lock: it is alive.
        FileLock lock(stem.lock(), std::chrono::milliseconds(0));
        if (!lock.acquired())
            continue;
        recoverJournal(stem, outcome);
    }
    return outcome;
}

} // namespace

QString directory()
{
    std::lock_guard guard(g_directoryLock);
    if (!g_directory.isEmpty())
        return g_directory;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void setDirectory(const QString& folder)
{
    std::lock_guard guard(g_directoryLock);
    g_directory = folder;
}

QByteArray encode(const std::vector<Entry>& entries)
{
    QByteArray out;
    out.reserve(qsizetype(entries.size()) * 200 + 64);
    out += "{\"version\":";
    out += QByteArray::number(formatVersion);
    out += ",\"entries\":[";
    bool first = true;
    for (const Entry& entry : entries) {
        out += first ? "\n{\"original\":" : ",\n{\"original\":";
        first = false;
        appendJsonString(out, entry.original.path());
        out += ",\"temp\":";
        appendJsonString(out, entry.temp.path());
        out += ",\"final\":";
        appendJsonString(out, entry.final.path());
        if (entry.file && entry.folder) {
            out += ",\"file\":\"";
            out += idText(*entry.file);
            out += "\",\"folder\":\"";
            out += idText(*entry.folder);
            out += '"';
        }
        out += '}';
    }
    out += "\n]}\n";
    return out;
}

std::optional<std::vector<Entry>> decode(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QLatin1String("version"));
    if (!version.isDouble() || (version.toDouble() != 1 && version.toDouble() != double(formatVersion)))
        return std::nullopt;

    const QJsonValue list = root.value(QLatin1String("entries"));
    if (!list.isArray())
        return std::nullopt;

    std::vector<Entry> entries;
    const QJsonArray array = list.toArray();
    // More than a list can hold is no batch of ours.
    if (array.size() > maxEntries)
        return std::nullopt;
    entries.reserve(size_t(array.size()));
    // Every place is named once, by the bytes the system knows it by: two spellings of
    // one name (an escaped byte and the character it is part of) are one name, and two
    // entries sharing a name are no batch of ours.
    QSet<QByteArray> originals, temps, finals;
    for (const auto& value : array) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        auto original = pathMember(object, "original");
        auto temp = pathMember(object, "temp");
        auto final = pathMember(object, "final");
        if (!original || !temp || !final)
            return std::nullopt;
        // The identities come as a pair, or not at all (a journal of version 1).
        const std::optional<FileOps::EntryId> file = idMember(object, "file");
        const std::optional<FileOps::EntryId> folderId = idMember(object, "folder");
        if (file.has_value() != folderId.has_value() ||
            (!file && (object.contains(QLatin1String("file")) || object.contains(QLatin1String("folder")))))
            return std::nullopt;
        // Recovery moves files by these names: they must be a batch of ours, each
        // file staying in its own folder under one hidden name of ours.
        const QString tempName = temp->lastPathComponent();
        if (!tempName.startsWith(tempPrefix) || !uuidForm.match(tempName.mid(tempPrefix.size())).hasMatch())
            return std::nullopt;
        const QByteArray nativeOriginal = NativePath::encode(original->path());
        const QByteArray nativeTemp = NativePath::encode(temp->path());
        const QByteArray nativeFinal = NativePath::encode(final->path());
        // A NUL ends the path where the system reads it: "a\0x" would name "a".
        if (nativeOriginal.contains('\0') || nativeTemp.contains('\0') || nativeFinal.contains('\0'))
            return std::nullopt;
        const QByteArray folder = nativeFolder(nativeOriginal);
        if (nativeFolder(nativeTemp) != folder || nativeFolder(nativeFinal) != folder ||
            nativeOriginal == nativeFinal)
            return std::nullopt;
        if (originals.contains(nativeOriginal) || temps.contains(nativeTemp) ||
            finals.contains(nativeFinal) || originals.contains(nativeTemp) || finals.contains(nativeTemp) ||
            temps.contains(nativeOriginal) || temps.contains(nativeFinal))
            return std::nullopt;
        originals.insert(nativeOriginal);
        temps.insert(nativeTemp);
        finals.insert(nativeFinal);
        entries.push_back({*original, *temp, *final, file, folderId});
    }
    return entries;
}

struct Session::Impl {
    std::unique_ptr<FileLock> batchLock;
    std::unique_ptr<FileLock> journalLock;
    std::optional<Stem> stem;
    bool written = false;
    bool kept = false;
};

Session::Session() : d(new Impl) {}

Session::~Session()
{
    if (d->written && !d->kept)
        d->stem->removeAll();
    else if (d->stem && !d->written)
        FileOps::removeFile(d->stem->lock());
    delete d;
}

bool Session::begin(std::chrono::milliseconds lockWait, QString* error, std::optional<QString>* recovered)
{
    const QString folder = directory();
    QDir().mkpath(folder);
    d->batchLock = std::make_unique<FileLock>(batchLockPath(), lockWait);
    if (!d->batchLock->acquired()) {
        *error = d->batchLock->busy()
                     ? L(QStringLiteral("Một lần đổi tên khác đang chạy, hãy thử lại khi nó xong"))
                     : d->batchLock->error();
        return false;
    }

    // What a stopped batch left behind comes home first; if files moved, the plan
    // was made against another disk.
    Outcome earlier = recoverAll();
    if (earlier.restored > 0) {
        *recovered = messageOf(earlier);
        return false;
    }

    d->stem = Stem{folder + QStringLiteral("/rename-journal-") + newUuidString()};
    // The lock before the journal: a journal is never seen without its running batch.
    d->journalLock = std::make_unique<FileLock>(d->stem->lock(), std::chrono::milliseconds(0));
    if (!d->journalLock->acquired()) {
        *error = d->journalLock->error();
        return false;
    }
    return true;
}

bool Session::write(const std::vector<Entry>& entries, QString* error)
{
    if (!FileOps::writeFileDurably(d->stem->journal(), encode(entries), error))
        return false;
    d->written = true;
    return true;
}

bool Session::enterPhase2(QString* error)
{
    // Without the mark, recovery would take files at their new names for files that
    // never left their old ones: no file may go on to its new name.
    return !d->written || FileOps::touchFile(d->stem->phase2(), error);
}

void Session::enterRollback(const std::vector<Place>& places)
{
    if (!d->written)
        return;
    // Should this write fail (a full disk), the rollback still runs: bringing the files
    // home now is worth more than a perfect record. The bare mark of earlier versions,
    // which needs no data written, still tells recovery that a rollback began.
    QString ignored;
    if (!FileOps::writeFileDurably(d->stem->state(), encodePlaces(places), &ignored))
        FileOps::touchFile(d->stem->legacyRollback());
}

void Session::moved(size_t index, Place now)
{
    if (d->written)
        FileOps::appendToFile(d->stem->done(), doneLine(index, now));
}

void Session::keep()
{
    d->kept = true;
}

std::optional<QString> recoverInterruptedBatch()
{
    if (!FileOps::isDirectory(directory()))
        return std::nullopt;
    const Outcome outcome = recoverAll();
    if (!outcome.anything())
        return std::nullopt;
    return messageOf(outcome);
}

} // namespace RenameEngine::BatchJournal
