// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/History.h"

#include "files/BatchJournal.h"
#include "language/Lang.h"
#include "platform/FileOps.h"
#include "platform/JsonText.h"
#include "platform/PrivateFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace RenameEngine::History
{

namespace
{

// Keeps the rename history as JSON files, one per batch, named after the batch's id in the folder
// of the journals. record() builds an entry from the reverse moves, writes it through save() and
// encode(), then lets prune() drop old ones. Reading goes through read(): list() asks it for the
// header line alone, load() for the whole entry, and whatever it refuses comes back as a sentence
// for the user while the file stays where it is. The line layout that encode() writes is what
// headerObject() and movesAsWritten() look for, so the three must change together.
const QString filePrefix = QStringLiteral("history-");
const QString fileSuffix = QStringLiteral(".json");

// Holds for a name that stays one entry of its folder: "." and ".." or a slash would lead
// elsewhere, and a zero character would end the path early in a system call.
bool isCleanName(QStringView name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

// Whether a move's two paths are clean, absolute and in one folder. A batch holds long
// runs of one folder, whose path is checked once a run.
class MoveCheck
{
public:
    bool operator()(const FileUrl& from, const FileUrl& to)
    {
        const QStringView folder = from.folderPathView();
        // m_folderOk starts false, so an empty folder, which equals the initial m_folder, is
        // refused without any check.
        if (folder != m_folder) {
            m_folder = folder.toString();
            m_folderOk = m_folder == u"/" || PrivateFile::isCleanAbsolute(m_folder);
        }
        return m_folderOk && to.folderPathView() == folder && exact(from) && exact(to);
    }

private:
    // The folder, one separator and the name, nothing more (no trailing or doubled "/").
    bool exact(const FileUrl& url) const
    {
        const QStringView name = url.lastPathComponentView();
        // The root is its own separator. In "/a/b" the name "c.txt" needs 4 + 1 + 5 = 10
        // characters, so "/a/b//c.txt" with 11 fails; in "/" it needs 1 + 0 + 5 = 6.
        const qsizetype separator = m_folder.size() == 1 ? 0 : 1;
        return isCleanName(name) && url.path().size() == m_folder.size() + separator + name.size() &&
               url.path().endsWith(name);
    }

    QString m_folder;
    bool m_folderOk = false;
};

// Gives -1 for a member that is absent, not a number, negative, above 1e9 or fractional;
// headerOf() refuses any negative count.
qsizetype countMember(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    // The range is tested before the conversion, which is therefore in bounds. 2.5 converts to 2,
    // differs from 2.0 and is refused.
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > 1e9 || number != double(qsizetype(number)))
        return -1;
    return qsizetype(number);
}

// The header's fields; nothing when one is missing or malformed. The version is
// checked by the caller, which tells a newer one apart.
std::optional<Entry> headerOf(const QJsonObject& root)
{
    Entry entry;
    entry.id = root.value(QLatin1String("id")).toString();
    entry.time = QDateTime::fromString(root.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
    entry.count = countMember(root, QLatin1String("count"));
    entry.left = countMember(root, QLatin1String("left"));
    const QJsonValue undone = root.value(QLatin1String("undone"));
    const QJsonValue folders = root.value(QLatin1String("folders"));
    // left can equal count (nothing undone yet) but not exceed it. Whether it agrees with undone
    // and with the moves is checked in decode(), which has the moves at hand.
    if (!isId(entry.id) || !entry.time.isValid() || entry.count < 0 || entry.left < 0 ||
        entry.left > entry.count || !undone.isBool() || !folders.isArray())
        return std::nullopt;
    entry.undone = undone.toBool();
    // One unusable folder refuses the whole header rather than being skipped.
    for (const auto& folder : folders.toArray()) {
        if (!folder.isString() || !PrivateFile::isCleanAbsolute(folder.toString()))
            return std::nullopt;
        entry.folders << folder.toString();
    }
    return entry;
}

std::optional<int> versionOf(const QJsonObject& root)
{
    const QJsonValue version = root.value(QLatin1String("version"));
    // An absent version is no double and gives nothing, as do 0 and 1.5.
    if (!version.isDouble() || version.toDouble() < 1 ||
        version.toDouble() != double(int(version.toDouble())))
        return std::nullopt;
    return int(version.toDouble());
}

// The header line as a document of its own: the first line with its trailing comma
// closed.
std::optional<QJsonObject> headerObject(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    if (end <= 0 || bytes[end - 1] != ',')
        return std::nullopt;
    // The change is made on a copy, as decode() still needs the caller's bytes for the moves. A
    // line ending in "folders":[], becomes one ending in "folders":[]} and parses alone.
    QByteArray line = bytes.left(end);
    line[end - 1] = '}';
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QString newerText(const QString& path)
{
    return L(QStringLiteral("File lịch sử %@ là của một phiên bản Nomira mới hơn: không dùng, để nguyên."),
             {path});
}

QString damagedText(const QString& path)
{
    return L(QStringLiteral("File lịch sử %@ hỏng: không dùng, để nguyên."), {path});
}

// Reads and checks one stored file, header only or whole. A listing reads the head of
// each file, and the whole only when its first line is longer.
std::variant<Entry, QString> read(const QString& path, bool whole)
{
    constexpr qint64 head = qint64(64) * 1024;
    QString error;
    std::optional<QByteArray> bytes = FileOps::readPrivateFile(path, maxEntrySize, &error, whole ? -1 : head);
    // A result shorter than head is taken as the whole file: without a line break in it,
    // headerObject() finds no header and the file is reported as damaged.
    if (bytes && !whole && bytes->size() == head && !bytes->contains('\n'))
        bytes = FileOps::readPrivateFile(path, maxEntrySize, &error);
    if (!bytes)
        return L(QStringLiteral("Không dùng file lịch sử %@, để nguyên: %@"), {path, error});
    // This must come before decoding: decodeHeader() refuses any version but formatVersion, so a
    // newer file would otherwise be reported as damaged.
    if (const std::optional<QJsonObject> header = headerObject(*bytes)) {
        const std::optional<int> version = versionOf(*header);
        if (version && *version > formatVersion)
            return newerText(path);
    }
    std::optional<Entry> entry = whole ? decode(*bytes) : decodeHeader(*bytes);
    // The name is the id: a file copied over another's name is not that entry.
    if (!entry || pathOf(entry->id) != path)
        return damagedText(path);
    // A header-only read may hold just the head of the file, so the size is asked of the file
    // system; prune() adds these sizes up.
    entry->size = whole ? bytes->size() : QFileInfo(path).size();
    return std::move(*entry);
}

// Each folder once, in the order the moves first reach it: moves into /a, /b and /a again give /a,
// /b.
QStringList foldersOf(const MoveList& moves)
{
    QStringList folders;
    QSet<QString> seen;
    for (const Move& move : moves) {
        const QString folder = move.to.deletingLastPathComponent().path();
        if (!seen.contains(folder)) {
            seen.insert(folder);
            folders << folder;
        }
    }
    return folders;
}

// The moves as encode() writes them: one per line, with no escape in any path. Nothing
// when the text has any other form; the whole document is then read as JSON. Reading
// the entry of a large batch this way takes a fraction of the time.
std::optional<MoveList> movesAsWritten(QByteArrayView bytes, qsizetype expected)
{
    // Without a line break indexOf() gives -1 and at becomes 0, which the test below refuses.
    qsizetype at = bytes.indexOf('\n') + 1;
    // Moves on only when the text matches, so a failed take() leaves the place unchanged and
    // another form can be tried there.
    auto take = [&](QByteArrayView text) {
        if (!bytes.sliced(at).startsWith(text))
            return false;
        at += text.size();
        return true;
    };
    // A string up to its closing quote, with no escape and no control character.
    auto string = [&]() -> std::optional<QByteArrayView> {
        const qsizetype start = at;
        while (at < bytes.size() && bytes[at] != '"') {
            if (bytes[at] == '\\' || uchar(bytes[at]) < 0x20)
                return std::nullopt;
            ++at;
        }
        if (at == bytes.size())
            return std::nullopt;
        // The length is taken before at steps over the closing quote: a string from 10 with its
        // quote at 12 has 2 bytes, and reading goes on at 13.
        return bytes.sliced(start, at++ - start);
    };
    if (at <= 0 || !take("\"moves\":["))
        return std::nullopt;
    MoveList moves;
    moves.reserve(size_t(expected));
    MoveCheck clean;
    // The end is tried before a move, so a batch with no moves left is read as an empty list.
    // Every other pass either takes a move or gives up.
    while (!take("\n]}\n")) {
        if (!take(moves.empty() ? QByteArrayView("\n{\"from\":\"") : QByteArrayView(",\n{\"from\":\"")))
            return std::nullopt;
        const std::optional<QByteArrayView> from = string();
        if (!from || !take(",\"to\":\""))
            return std::nullopt;
        const std::optional<QByteArrayView> to = string();
        if (!to)
            return std::nullopt;
        std::optional<FileIdentity> file;
        // A move without an identity is valid; one whose identity cannot be read is not, and ends
        // this way of reading.
        if (take(",\"file\":\"")) {
            const std::optional<QByteArrayView> id = string();
            file = id ? identityFromText(*id) : std::nullopt;
            if (!file)
                return std::nullopt;
        }
        if (!take("}"))
            return std::nullopt;
        Move move{FileUrl::fromPath(QString::fromUtf8(*from)), FileUrl::fromPath(QString::fromUtf8(*to)),
                  file};
        // Giving up here does not let the move through: decode() turns to the JSON reading, which
        // makes the same check.
        if (!clean(move.from, move.to))
            return std::nullopt;
        moves.push_back(std::move(move));
    }
    if (at != bytes.size())
        return std::nullopt;
    return moves;
}

} // namespace

QString directory()
{
    return BatchJournal::directory();
}

bool isId(const QString& text)
{
    // The id becomes part of a path, and this form leaves no room for a slash. The optional ending
    // runs from -1 to -9999, which covers the numbers record() tries.
    static const QRegularExpression form(QStringLiteral("^[0-9]{8}-[0-9]{6}-[0-9]{3}(-[1-9][0-9]{0,3})?$"));
    return form.match(text).hasMatch();
}

// Puts the id into the path unchecked: one that comes from outside must pass isId() first, as in
// load() and headerOf().
QString pathOf(const QString& id)
{
    return directory() + u'/' + filePrefix + id + fileSuffix;
}

QByteArray encode(const Entry& entry)
{
    QByteArray out;
    // A guess of 200 bytes a move to spare most regrowth; longer paths simply make the buffer
    // grow.
    out.reserve(qsizetype(entry.moves.size()) * 200 + 256);
    out += "{\"version\":" + QByteArray::number(formatVersion) + ",\"id\":";
    appendJsonString(out, entry.id);
    out += ",\"time\":";
    // headerOf() parses this same format. The milliseconds matter, since the listing is ordered by
    // time.
    appendJsonString(out, entry.time.toUTC().toString(Qt::ISODateWithMs));
    out += ",\"count\":" + QByteArray::number(entry.count) + ",\"left\":" + QByteArray::number(entry.left);
    out += entry.undone ? ",\"undone\":true" : ",\"undone\":false";
    out += ",\"folders\":[";
    for (qsizetype i = 0; i < entry.folders.size(); ++i) {
        if (i > 0)
            out += ',';
        appendJsonString(out, entry.folders[i]);
    }
    // The comma must be the last character before the line break: headerObject() replaces it with
    // the closing brace.
    out += "],\n\"moves\":[";
    bool first = true;
    for (const Move& move : entry.moves) {
        out += first ? "\n{\"from\":" : ",\n{\"from\":";
        first = false;
        appendJsonString(out, move.from.path());
        out += ",\"to\":";
        appendJsonString(out, move.to.path());
        // The identity goes in without escaping, so identityText() must give nothing that JSON
        // would need escaped.
        if (move.file)
            out += ",\"file\":\"" + identityText(*move.file) + '"';
        out += '}';
    }
    out += "\n]}\n";
    return out;
}

std::optional<Entry> decodeHeader(const QByteArray& bytes)
{
    const std::optional<QJsonObject> header = headerObject(bytes);
    // An absent version compares unequal to formatVersion, so it is refused here too.
    if (!header || versionOf(*header) != formatVersion)
        return std::nullopt;
    return headerOf(*header);
}

std::optional<Entry> decode(const QByteArray& bytes)
{
    std::optional<Entry> entry = decodeHeader(bytes);
    if (!entry)
        return std::nullopt;
    // Text in another layout, such as a path with an escaped character, is no error yet and falls
    // through to the JSON reading below.
    if (std::optional<MoveList> moves = movesAsWritten(bytes, entry->left)) {
        entry->moves = std::move(*moves);
        // The header must agree with the moves: left 2 needs two moves and undone false, left 0
        // needs none and undone true. A mismatch is final, with no second reading.
        if (qsizetype(entry->moves.size()) != entry->left || entry->undone != (entry->left == 0))
            return std::nullopt;
        return entry;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        !doc.object().value(QLatin1String("moves")).isArray())
        return std::nullopt;
    const QJsonArray moves = doc.object().value(QLatin1String("moves")).toArray();
    entry->moves.reserve(size_t(moves.size()));
    MoveCheck clean;
    for (const auto& value : moves) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        const QJsonValue from = object.value(QLatin1String("from"));
        const QJsonValue to = object.value(QLatin1String("to"));
        // The outer optional is empty when the value is refused; the inner one is what the move
        // carries, and may itself be empty.
        const std::optional<std::optional<FileIdentity>> file =
            optionalIdentity(object.value(QLatin1String("file")));
        if (!from.isString() || !to.isString() || !file)
            return std::nullopt;
        Move move{FileUrl::fromPath(from.toString()), FileUrl::fromPath(to.toString()), *file};
        // Undo moves files by these names: each must stay in its own folder.
        if (!clean(move.from, move.to))
            return std::nullopt;
        entry->moves.push_back(std::move(move));
    }
    if (qsizetype(entry->moves.size()) != entry->left || entry->undone != (entry->left == 0))
        return std::nullopt;
    return entry;
}

Listing list()
{
    Listing listing;
    const QDir folder(directory());
    // Hidden and system entries are included so that a broken link or other odd entry under a
    // history name is reported as a problem instead of passing unseen.
    const QStringList names = folder.entryList({filePrefix + u'*' + fileSuffix},
                                               QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        std::variant<Entry, QString> entry = read(folder.filePath(name), false);
        if (auto* problem = std::get_if<QString>(&entry))
            listing.problems << *problem;
        else
            listing.entries.push_back(std::get<Entry>(std::move(entry)));
    }
    // prune() relies on this order. At equal times the greater id comes first, so
    // "20250314-153012-123-2" precedes "20250314-153012-123".
    std::stable_sort(listing.entries.begin(), listing.entries.end(), [](const Entry& a, const Entry& b) {
        return a.time != b.time ? a.time > b.time : a.id > b.id;
    });
    return listing;
}

std::variant<Entry, QString> load(const QString& id)
{
    // The form is checked before the id reaches a path, so "../x" stops here.
    if (!isId(id))
        return L(QStringLiteral("Không có lần đổi tên %@ trong lịch sử."), {id});
    if (!FileOps::entryExists(pathOf(id)))
        return L(QStringLiteral("Không có lần đổi tên %@ trong lịch sử."), {id});
    return read(pathOf(id), true);
}

// moves must not be empty: left 0 with undone false is a pair that decode() refuses. error must
// not be null.
std::optional<Entry> record(const MoveList& moves, const QDateTime& time, QString* error)
{
    if (!QDir().mkpath(directory())) {
        *error = directory();
        return std::nullopt;
    }
    Entry entry;
    // Local time, padded to the form isId() wants: 15:30:12.123 on 14 March 2025 gives
    // "20250314-153012-123". Local times can repeat when clocks change, so the order rests on
    // entry.time, kept in UTC.
    const QString stem = time.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    entry.id = stem;
    // Two programs may end a batch in the same millisecond.
    for (int n = 2; FileOps::entryExists(pathOf(entry.id)) && n < 10000; ++n)
        entry.id = stem + u'-' + QString::number(n);
    entry.time = time.toUTC();
    entry.folders = foldersOf(moves);
    entry.count = entry.left = qsizetype(moves.size());
    entry.moves = moves;
    // Saving comes before pruning: when the write fails, no older batch is dropped.
    if (!save(entry, error))
        return std::nullopt;
    prune(time);
    return entry;
}

// Replaces the file of the entry's id without checking the entry. One taken from list() has no
// moves, so with files still left it would be written in a form that decode() refuses.
bool save(const Entry& entry, QString* error)
{
    return FileOps::writeFileDurably(pathOf(entry.id), encode(entry), error);
}

void prune(const QDateTime& now)
{
    const Listing listing = list();
    const QDateTime oldest = now.addDays(-keptDays);
    qint64 total = 0;
    for (size_t i = 0; i < listing.entries.size(); ++i) {
        const Entry& entry = listing.entries[i];
        total += entry.size;
        // With the list newest first and total only growing, once one entry is dropped all older
        // ones are too. The entry at index 60 stays if it is 10 days old and the sum up to it is
        // within maxTotalSize, but goes at 40 days.
        const bool kept = i == 0 || ((int(i) < keptBatches || entry.time >= oldest) && total <= maxTotalSize);
        if (!kept)
            FileOps::removeFile(pathOf(entry.id));
    }
}

} // namespace RenameEngine::History
