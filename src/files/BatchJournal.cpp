#include "files/BatchJournal.h"

#include "files/Rollback.h"
#include "language/Lang.h"
#include "platform/FileOps.h"
#include "platform/JsonText.h"
#include "platform/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <memory>
#include <mutex>

namespace BatchJournal
{

namespace
{

std::mutex g_directoryLock;
QString g_directory;

const QString journalName = QStringLiteral("rename-journal.json");

// Beside the journal: the lock that keeps batches of two processes apart, and the
// marks of the phase a batch has reached. The marks are created without a flush:
// they only matter when no file sits at a temporary name, and after a process is
// killed the kernel still has them.
QString lockPath()
{
    return directory() + QStringLiteral("/rename-journal.lock");
}
QString phase2Path()
{
    return directory() + QStringLiteral("/rename-journal.phase2");
}
QString rollbackPath()
{
    return directory() + QStringLiteral("/rename-journal.rollback");
}

void removeMarks()
{
    FileOps::removeFile(phase2Path());
    FileOps::removeFile(rollbackPath());
}

// Leftovers of a journal write that was cut short; only ever removed under the lock.
void removeUnfinishedWrites()
{
    QDir folder(directory());
    const QStringList names =
        folder.entryList({journalName + QStringLiteral(".new-*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        FileOps::removeFile(folder.filePath(name));
}

std::optional<FileUrl> pathMember(const QJsonObject& object, const char* key)
{
    QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return FileUrl::fromPath(value.toString());
}

// Where an unreadable journal is put aside: it keeps its bytes, and the next start
// does not report it again.
QString asideName()
{
    return directory() + QStringLiteral("/rename-journal-unreadable-") + newUuidString() +
           QStringLiteral(".json");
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

QString path()
{
    return directory() + u'/' + journalName;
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
    if (!version.isDouble() || version.toDouble() != double(formatVersion))
        return std::nullopt;
    const QJsonValue list = root.value(QLatin1String("entries"));
    if (!list.isArray())
        return std::nullopt;

    std::vector<Entry> entries;
    const QJsonArray array = list.toArray();
    entries.reserve(size_t(array.size()));
    for (const QJsonValue& value : array) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        auto original = pathMember(object, "original");
        auto temp = pathMember(object, "temp");
        auto final = pathMember(object, "final");
        if (!original || !temp || !final)
            return std::nullopt;
        // Recovery moves files by these names: they must be a batch of ours, each
        // file staying in its own folder.
        const FileUrl folder = original->deletingLastPathComponent();
        if (temp->deletingLastPathComponent() != folder || final->deletingLastPathComponent() != folder ||
            !temp->lastPathComponent().startsWith(QStringLiteral(".nomira-")))
            return std::nullopt;
        entries.push_back({*original, *temp, *final});
    }
    return entries;
}

struct Session::Impl {
    std::unique_ptr<FileLock> lock;
    bool written = false;
};

Session::Session() : d(new Impl)
{
    QDir().mkpath(directory());
    d->lock = std::make_unique<FileLock>(lockPath(), FileLock::Mode::wait);
}

Session::~Session()
{
    if (d->written) {
        // The journal goes first: marks without a journal mean nothing.
        FileOps::removeFile(path());
        removeMarks();
    }
    delete d;
}

bool Session::begin(const std::vector<Entry>& entries, QString* error)
{
    if (!d->lock->acquired()) {
        *error = d->lock->error();
        return false;
    }
    // Marks of an earlier batch whose ending was cut short must not speak for this one.
    removeMarks();
    if (!FileOps::writeFileDurably(path(), encode(entries), error))
        return false;
    d->written = true;
    return true;
}

void Session::enterPhase2()
{
    if (d->written)
        FileOps::touchFile(phase2Path());
}

void Session::enterRollback()
{
    if (d->written)
        FileOps::touchFile(rollbackPath());
}

std::optional<QString> recoverInterruptedBatch()
{
    if (!QFileInfo(directory()).isDir())
        return std::nullopt;
    // A batch of another running process holds the lock: its journal is alive.
    FileLock lock(lockPath(), FileLock::Mode::tryOnce);
    if (!lock.acquired())
        return std::nullopt;
    // A journal whose write was cut short never reached its place: no file moved.
    removeUnfinishedWrites();
    if (!FileOps::entryExists(path())) {
        removeMarks();
        return std::nullopt;
    }

    QFile file(path());
    std::optional<std::vector<Entry>> entries;
    if (file.open(QIODevice::ReadOnly))
        entries = decode(file.readAll());
    file.close();
    if (!entries) {
        const QString aside = asideName();
        QString ignored;
        const bool moved = FileOps::moveItem(path(), aside, &ignored);
        return L(QStringLiteral("Không đọc được nhật ký đổi tên: %@"), {moved ? aside : path()});
    }

    // Which files may lie at their new names: with some file still at a temporary
    // name, those before it finished phase 2 and those after it never left their old
    // names (phase 1 stages in order, phase 2 moves on in order). With none, only the
    // phase-2 mark tells a finished batch from one that never started; and once a
    // rollback has begun, a file back at its old name is home.
    std::vector<bool> atTemp(entries->size());
    qsizetype lastAtTemp = -1;
    for (size_t i = 0; i < entries->size(); ++i) {
        atTemp[i] = FileOps::entryExists((*entries)[i].temp.path());
        if (atTemp[i])
            lastAtTemp = qsizetype(i);
    }
    const bool phase2 = FileOps::entryExists(phase2Path());
    const bool rollingBack = FileOps::entryExists(rollbackPath());
    auto mayBeAtFinal = [&](size_t i) {
        bool moved = lastAtTemp >= 0 ? qsizetype(i) < lastAtTemp : phase2;
        if (moved && rollingBack && FileOps::entryExists((*entries)[i].original.path()))
            moved = false;
        return moved;
    };
    RenameEngine::RollbackOutcome outcome = RenameEngine::rollBack(*entries, mayBeAtFinal);

    FileOps::removeFile(path());
    removeMarks();

    QString message = LN(QStringLiteral("Lần đổi tên trước bị gián đoạn. Đã trả lại tên cũ cho %d file."),
                         outcome.restored);
    if (!outcome.stranded.empty())
        message += u'\n' + RenameEngine::strandedText(outcome.stranded);
    return message;
}

} // namespace BatchJournal
