// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/History.h"

#include "files/BatchJournal.h"
#include "language/Lang.h"
#include "platform/FileOps.h"
#include "platform/JsonText.h"
#include "platform/PrivateFile.h"

#include <QDir>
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

const QString filePrefix = QStringLiteral("history-");
const QString fileSuffix = QStringLiteral(".json");

std::optional<FileUrl> pathMember(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString() || !PrivateFile::isCleanAbsolute(value.toString()))
        return std::nullopt;
    return FileUrl::fromPath(value.toString());
}

// "device:inode" in decimal (JSON numbers do not hold 64 bits); absent when the batch
// did not know it. Anything else makes the entry unusable.
std::optional<std::optional<FileIdentity>> fileMember(const QJsonObject& object)
{
    const QJsonValue value = object.value(QLatin1String("file"));
    if (value.isUndefined())
        return std::optional<FileIdentity>();
    if (!value.isString())
        return std::nullopt;
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,20}):([0-9]{1,20})$"));
    const QRegularExpressionMatch match = form.match(value.toString());
    bool deviceOk = false, inodeOk = false;
    if (!match.hasMatch())
        return std::nullopt;
    const FileIdentity id{match.captured(1).toULongLong(&deviceOk), match.captured(2).toULongLong(&inodeOk)};
    if (!deviceOk || !inodeOk)
        return std::nullopt;
    return std::optional(id);
}

qsizetype countMember(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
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
    if (!isId(entry.id) || !entry.time.isValid() || entry.count < 0 || entry.left < 0 ||
        entry.left > entry.count || !undone.isBool() || !folders.isArray())
        return std::nullopt;
    entry.undone = undone.toBool();
    for (const QJsonValue& folder : folders.toArray()) {
        if (!folder.isString() || !PrivateFile::isCleanAbsolute(folder.toString()))
            return std::nullopt;
        entry.folders << folder.toString();
    }
    return entry;
}

std::optional<int> versionOf(const QJsonObject& root)
{
    const QJsonValue version = root.value(QLatin1String("version"));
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

// Reads and checks one stored file, header only or whole.
std::variant<Entry, QString> read(const QString& path, bool whole)
{
    QString error;
    const std::optional<QByteArray> bytes = FileOps::readPrivateFile(path, maxEntrySize, &error);
    if (!bytes)
        return L(QStringLiteral("Không dùng file lịch sử %@, để nguyên: %@"), {path, error});
    if (const std::optional<QJsonObject> header = headerObject(*bytes)) {
        const std::optional<int> version = versionOf(*header);
        if (version && *version > formatVersion)
            return newerText(path);
    }
    std::optional<Entry> entry = whole ? decode(*bytes) : decodeHeader(*bytes);
    // The name is the id: a file copied over another's name is not that entry.
    if (!entry || pathOf(entry->id) != path)
        return damagedText(path);
    entry->size = bytes->size();
    return std::move(*entry);
}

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

} // namespace

QString directory()
{
    return BatchJournal::directory();
}

bool isId(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{8}-[0-9]{6}-[0-9]{3}(-[1-9][0-9]{0,3})?$"));
    return form.match(text).hasMatch();
}

QString pathOf(const QString& id)
{
    return directory() + u'/' + filePrefix + id + fileSuffix;
}

QByteArray encode(const Entry& entry)
{
    QByteArray out;
    out.reserve(qsizetype(entry.moves.size()) * 200 + 256);
    out += "{\"version\":" + QByteArray::number(formatVersion) + ",\"id\":";
    appendJsonString(out, entry.id);
    out += ",\"time\":";
    appendJsonString(out, entry.time.toUTC().toString(Qt::ISODateWithMs));
    out += ",\"count\":" + QByteArray::number(entry.count) + ",\"left\":" + QByteArray::number(entry.left);
    out += entry.undone ? ",\"undone\":true" : ",\"undone\":false";
    out += ",\"folders\":[";
    for (qsizetype i = 0; i < entry.folders.size(); ++i) {
        if (i > 0)
            out += ',';
        appendJsonString(out, entry.folders[i]);
    }
    out += "],\n\"moves\":[";
    bool first = true;
    for (const Move& move : entry.moves) {
        out += first ? "\n{\"from\":" : ",\n{\"from\":";
        first = false;
        appendJsonString(out, move.from.path());
        out += ",\"to\":";
        appendJsonString(out, move.to.path());
        if (move.file)
            out += ",\"file\":\"" + QByteArray::number(move.file->device) + ':' +
                   QByteArray::number(move.file->inode) + '"';
        out += '}';
    }
    out += "\n]}\n";
    return out;
}

std::optional<Entry> decodeHeader(const QByteArray& bytes)
{
    const std::optional<QJsonObject> header = headerObject(bytes);
    if (!header || versionOf(*header) != formatVersion)
        return std::nullopt;
    return headerOf(*header);
}

std::optional<Entry> decode(const QByteArray& bytes)
{
    std::optional<Entry> entry = decodeHeader(bytes);
    if (!entry)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        !doc.object().value(QLatin1String("moves")).isArray())
        return std::nullopt;
    const QJsonArray moves = doc.object().value(QLatin1String("moves")).toArray();
    entry->moves.reserve(size_t(moves.size()));
    for (const QJsonValue& value : moves) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        auto from = pathMember(object, QLatin1String("from"));
        auto to = pathMember(object, QLatin1String("to"));
        auto file = fileMember(object);
        // Undo moves files by these names: each must stay in its own folder.
        if (!from || !to || !file || from->lastPathComponent().isEmpty() ||
            to->lastPathComponent().isEmpty() ||
            from->deletingLastPathComponent() != to->deletingLastPathComponent())
            return std::nullopt;
        entry->moves.push_back({*from, *to, *file});
    }
    if (qsizetype(entry->moves.size()) != entry->left || entry->undone != (entry->left == 0))
        return std::nullopt;
    return entry;
}

Listing list()
{
    Listing listing;
    const QDir folder(directory());
    const QStringList names = folder.entryList({filePrefix + u'*' + fileSuffix},
                                               QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        std::variant<Entry, QString> entry = read(folder.filePath(name), false);
        if (auto* problem = std::get_if<QString>(&entry))
            listing.problems << *problem;
        else
            listing.entries.push_back(std::get<Entry>(std::move(entry)));
    }
    std::stable_sort(listing.entries.begin(), listing.entries.end(), [](const Entry& a, const Entry& b) {
        return a.time != b.time ? a.time > b.time : a.id > b.id;
    });
    return listing;
}

std::variant<Entry, QString> load(const QString& id)
{
    if (!isId(id))
        return L(QStringLiteral("Không có lần đổi tên %@ trong lịch sử."), {id});
    if (!FileOps::entryExists(pathOf(id)))
        return L(QStringLiteral("Không có lần đổi tên %@ trong lịch sử."), {id});
    return read(pathOf(id), true);
}

std::optional<Entry> record(const MoveList& moves, const QDateTime& time, QString* error)
{
    if (!QDir().mkpath(directory())) {
        *error = directory();
        return std::nullopt;
    }
    Entry entry;
    const QString stem = time.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    entry.id = stem;
    // Two programs may end a batch in the same millisecond.
    for (int n = 2; FileOps::entryExists(pathOf(entry.id)) && n < 10000; ++n)
        entry.id = stem + u'-' + QString::number(n);
    entry.time = time.toUTC();
    entry.folders = foldersOf(moves);
    entry.count = entry.left = qsizetype(moves.size());
    entry.moves = moves;
    if (!save(entry, error))
        return std::nullopt;
    prune(time);
    return entry;
}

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
        const bool kept = i == 0 || ((int(i) < keptBatches || entry.time >= oldest) && total <= maxTotalSize);
        if (!kept)
            FileOps::removeFile(pathOf(entry.id));
    }
}

} // namespace RenameEngine::History
