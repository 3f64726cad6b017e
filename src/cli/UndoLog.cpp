// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/UndoLog.h"

#include "files/BatchJournal.h"
#include "files/History.h"
#include "language/Lang.h"
#include "platform/FileOps.h"
#include "platform/JsonText.h"
#include "platform/PrivateFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace UndoLog
{

namespace
{

// Keeps the moves of a batch in one JSON file in the batch journal's directory, and can hand them
// over to the rename history. Saving encodes the list and writes it durably; loading goes through
// the checks of PrivateFile and then decodes strictly. A log that does not exist loads as an empty
// list, while one that is refused or damaged gives a message instead. The handover loads, records
// and only then removes the file.
constexpr int formatVersion = 1;
// Far above any log of one batch of 20,000 files, so that a stray file cannot make
// the program read without end.
constexpr qint64 maxSize = qint64(64) * 1024 * 1024;

// A missing member comes back as an undefined value, which is not a string, so it is refused like
// a bad path.
std::optional<FileUrl> pathMember(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString() || !PrivateFile::isCleanAbsolute(value.toString()))
        return std::nullopt;
    return FileUrl::fromPath(value.toString());
}

} // namespace

QString path()
{
    return RenameEngine::BatchJournal::directory() + QStringLiteral("/cli-undo.json");
}

QByteArray encode(const MoveList& moves)
{
    QByteArray out;
    out.reserve(qsizetype(moves.size()) * 200 + 64);
    out += "{\"version\":";
    out += QByteArray::number(formatVersion);
    out += ",\"moves\":[";
    bool first = true;
    for (const Move& move : moves) {
        // JSON allows no comma after the last element, so the separator goes before each move but
        // the first.
        out += first ? "\n{\"from\":" : ",\n{\"from\":";
        first = false;
        appendJsonString(out, move.from.path());
        out += ",\"to\":";
        appendJsonString(out, move.to.path());
        // A move without an identity simply has no "file" member.
        if (move.file) {
            out += ",\"file\":\"";
            out += identityText(*move.file);
            out += '"';
        }
        out += '}';
    }
    out += "\n]}\n";
    return out;
}

// All or nothing: one bad entry rejects the whole log, so a caller never gets part of a batch.
std::optional<MoveList> decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue version = root.value(QLatin1String("version"));
    // JSON numbers are read as doubles; comparing as such refuses 1.5 as well as the string "1".
    if (!version.isDouble() || version.toDouble() != formatVersion ||
        !root.value(QLatin1String("moves")).isArray())
        return std::nullopt;
    MoveList moves;
    for (const auto& value : root.value(QLatin1String("moves")).toArray()) {
        if (!value.isObject())
            return std::nullopt;
        auto from = pathMember(value.toObject(), "from");
        auto to = pathMember(value.toObject(), "to");
        auto file = optionalIdentity(value.toObject().value(QLatin1String("file")));
        // Undo moves files by these names: each must stay in its own folder.
        if (!from || !to || !file || from->lastPathComponent().isEmpty() ||
            to->lastPathComponent().isEmpty() ||
            from->deletingLastPathComponent() != to->deletingLastPathComponent())
            return std::nullopt;
        moves.push_back({*from, *to, *file});
    }
    return moves;
}

bool save(const MoveList& moves, QString* error)
{
    // mkpath creates missing parents and also succeeds when the directory is already there. On
    // failure the error is just the directory's path, and callers may pass null to go without it.
    if (!QDir().mkpath(RenameEngine::BatchJournal::directory())) {
        if (error)
            *error = RenameEngine::BatchJournal::directory();
        return false;
    }
    return FileOps::writeFileDurably(path(), encode(moves), error);
}

// An empty list means there is nothing to undo, either because no log exists or because its list
// of moves is empty; a string means the log exists but cannot be used.
std::variant<MoveList, QString> load()
{
    // The entry itself: a link where the log should be is refused, not taken for
    // no log.
    if (!FileOps::entryExists(path()))
        return MoveList{};
    const PrivateFile::Read read = PrivateFile::read(path(), maxSize);
    switch (read.refusal) {
    case PrivateFile::Refusal::none:
        break;
    case PrivateFile::Refusal::unreadable:
        return L(QStringLiteral("không đọc được %@: %@"),
                 {path(), QString::fromLocal8Bit(std::strerror(read.error))});
    case PrivateFile::Refusal::notRegular:
        return L(QStringLiteral("Nhật ký hoàn tác %@ không phải một file thường (một liên kết, một thư mục "
                                "hay một FIFO): không dùng."),
                 {path()});
    case PrivateFile::Refusal::notOwned:
        return L(QStringLiteral("Nhật ký hoàn tác %@ thuộc về người dùng khác: không dùng."), {path()});
    case PrivateFile::Refusal::notPrivate:
        return L(QStringLiteral("Người khác đọc hoặc ghi được nhật ký hoàn tác %@ (quyền không phải 0600): "
                                "không dùng."),
                 {path()});
    case PrivateFile::Refusal::tooBig:
        return L(QStringLiteral("Nhật ký hoàn tác %@ hỏng, không dùng được."), {path()});
    }
    // The bytes can be dereferenced because every refusal listed above has returned, leaving only
    // the case of a successful read.
    std::optional<MoveList> moves = decode(*read.bytes);
    if (!moves)
        return L(QStringLiteral("Nhật ký hoàn tác %@ hỏng, không dùng được."), {path()});
    return *moves;
}

void remove()
{
    FileOps::removeFile(path());
}

// Nothing is returned both when there was no log and when the handover worked; a text means the
// moves were not recorded and the log was left in place.
std::optional<QString> moveIntoHistory()
{
    if (!FileOps::entryExists(path()))
        return std::nullopt;
    std::variant<MoveList, QString> log = load();
    if (auto* problem = std::get_if<QString>(&log))
        return *problem;
    const MoveList& moves = std::get<MoveList>(log);
    // An empty log adds no batch to the history but is still removed below.
    if (!moves.empty()) {
        QString error;
        // The log stores no time of its own, so the file's last modification stands for the time
        // of the batch.
        if (!RenameEngine::History::record(moves, QFileInfo(path()).lastModified(), &error))
            return L(QStringLiteral("Không ghi được lịch sử đổi tên: %@"), {error});
    }
    // Has to come after the recording: if that fails, the log is still there for a later call.
    remove();
    return std::nullopt;
}

} // namespace UndoLog
