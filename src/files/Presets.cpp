// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/Presets.h"

#include "files/BatchJournal.h"
#include "language/Lang.h"
#include "platform/Collator.h"
#include "platform/FileOps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

namespace Presets
{
namespace
{

// Stores rule presets as JSON files, one per preset, in a folder beside the rename history. The
// file's name is derived from the preset's through key() and fileName(), so names that differ only
// in case or outer spaces lead to one file. readStored() is the gate for what is in that folder:
// list() and load() read through it, and save(), rename() and remove() pass it before they replace
// or delete a preset. readExported() and writeExported() work on a path the caller gives and apply
// no rule about its name. Where a function returns an optional string, a value is the problem and
// nothing means success.
QString pathOf(const QString& name)
{
    return folder() + u'/' + fileName(name);
}

// What makes two names the same preset: " Photos " and "photos" both give "photos". A change here
// changes the file names, and readStored() would then refuse presets already stored under the old
// ones.
QString key(const QString& name)
{
    return cleanName(name).toCaseFolded();
}

// The preset at `path`, read the way the journal is read: nothing that another user
// or a link could have put there.
std::variant<RulesFile, QString> readStored(const QString& path)
{
    QString error;
    std::optional<QByteArray> bytes = FileOps::readPrivateFile(path, maxFileSize, &error);
    if (!bytes)
        return L(QStringLiteral("Mẫu quy tắc %@ không dùng được, để nguyên: %@"), {path, error});
    std::variant<RulesFile, QString> parsed = RulesJson::parse(*bytes);
    if (auto* problem = std::get_if<QString>(&parsed))
        return L(QStringLiteral("Mẫu quy tắc %@ không dùng được, để nguyên: %@"), {path, *problem});
    const QString name = std::get<RulesFile>(parsed).name;
    if (name.isEmpty())
        return L(QStringLiteral("Mẫu quy tắc %@ không dùng được, để nguyên: %@"),
                 {path, L(QStringLiteral("không có tên (\"name\")"))});
    // A file copied in under another file name would answer to a name that leads
    // elsewhere.
    if (!path.endsWith(u'/' + fileName(name)))
        return L(QStringLiteral("Mẫu quy tắc %@ không dùng được, để nguyên: %@"),
                 {path, L(QStringLiteral("tên \"%@\" của nó ứng với file %@"), {name, fileName(name)})});
    return parsed;
}

std::optional<QString> makeFolder()
{
    const QString dir = folder();
    if (!QDir().mkpath(dir))
        return L(QStringLiteral("không tạo được thư mục %@"), {dir});
    // Set on every save, so a folder that already existed is also narrowed to its owner.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return std::nullopt;
}

} // namespace

QString folder()
{
    return RenameEngine::BatchJournal::directory() + QStringLiteral("/presets");
}

QString cleanName(const QString& name)
{
    // Composed form makes an accented letter typed as one character equal to the same letter typed
    // as a base and a combining accent. Case is kept, as this is the name shown.
    return name.trimmed().normalized(QString::NormalizationForm_C);
}

QString fileName(const QString& name)
{
    // "Été 2024" has the key "été 2024": the first letter is dropped, the next accented letter and
    // the space share one dash, and the result is "t-2024-", 16 hexadecimal digits and ".json". A
    // name without a plain letter or digit gets the digits alone.
    const QString k = key(name);
    QString readable;
    for (QChar c : k) {
        if (readable.size() >= 32)
            break;
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            readable += c;
        else if (!readable.isEmpty() && !readable.endsWith(u'-'))
            readable += u'-';
    }
    if (!readable.isEmpty() && !readable.endsWith(u'-'))
        readable += u'-';
    // The hash covers the whole key, so names that look alike once shortened to 32 characters or
    // stripped of accents still get files of their own.
    const QByteArray hash = QCryptographicHash::hash(k.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return readable + QString::fromLatin1(hash) + QStringLiteral(".json");
}

std::optional<QString> checkName(const QString& name)
{
    const QString clean = cleanName(name);
    if (clean.isEmpty())
        return L(QStringLiteral("Mẫu quy tắc cần một tên."));
    // Measured after cleaning, so outer spaces do not count. The size is in UTF-16 units: a
    // character outside the basic plane, such as most emoji, counts as two.
    if (clean.size() > maxNameLength)
        return L(QStringLiteral("Tên mẫu quy tắc dài quá %d ký tự."), {maxNameLength});
    return std::nullopt;
}

Listing list()
{
    Listing out;
    QString error;
    const QString dir = folder();
    // No folder yet means no presets, not a problem to report.
    if (!QFileInfo::exists(dir))
        return out;
    const std::optional<std::vector<FileOps::DirEntry>> entries = FileOps::listDirectory(dir, &error);
    if (!entries) {
        out.problems << error;
        return out;
    }
    QSet<QString> seen;
    for (const FileOps::DirEntry& entry : *entries) {
        if (!entry.name.endsWith(QLatin1String(".json")))
            continue;
        // The preset's name is only inside the file, so each one is read and parsed whole.
        std::variant<RulesFile, QString> read = readStored(dir + u'/' + entry.name);
        if (auto* problem = std::get_if<QString>(&read)) {
            out.problems << *problem;
            continue;
        }
        const QString name = cleanName(std::get<RulesFile>(read).name);
        if (seen.contains(key(name)))
            continue;
        seen.insert(key(name));
        out.names << name;
    }
    // As the file manager orders names: the user's language, case aside, numbers by value.
    const NameCollator collator;
    std::stable_sort(out.names.begin(), out.names.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return out;
}

// True for any entry at the path, even one that readStored() would refuse, so rename() does not
// take a damaged preset's place.
bool exists(const QString& name)
{
    return FileOps::entryExists(pathOf(name));
}

std::variant<RulesFile, QString> load(const QString& name)
{
    if (checkName(name) || !exists(name))
        return L(QStringLiteral("Không có mẫu quy tắc nào tên \"%@\"."), {cleanName(name)});
    std::variant<RulesFile, QString> read = readStored(pathOf(name));
    // The name keeps the case it was saved with, not the case asked for: loading "PHOTOS" can
    // return "Photos".
    if (auto* settings = std::get_if<RulesFile>(&read))
        settings->name = cleanName(settings->name);
    return read;
}

std::optional<QString> save(const QString& name, RulesFile settings)
{
    if (std::optional<QString> problem = checkName(name))
        return problem;
    const QString path = pathOf(name);
    // What is there is replaced only when it is a preset of ours.
    if (FileOps::entryExists(path)) {
        const std::variant<RulesFile, QString> there = readStored(path);
        if (const auto* problem = std::get_if<QString>(&there))
            return *problem;
    }
    if (std::optional<QString> problem = makeFolder())
        return problem;
    // The argument wins over the name inside the settings. The two must agree, or readStored()
    // would refuse the file on the next read.
    settings.name = cleanName(name);
    QString error;
    if (!FileOps::writeFileDurably(path, RulesJson::encode(settings), &error))
        return error;
    return std::nullopt;
}

std::optional<QString> rename(const QString& from, const QString& to)
{
    if (std::optional<QString> problem = checkName(to))
        return problem;
    std::variant<RulesFile, QString> read = load(from);
    if (auto* problem = std::get_if<QString>(&read))
        return *problem;
    // From "photos" to "Photos" the file stays the same: it is rewritten with the new name, and
    // both the test for a taken name and the removal must be skipped, or the preset would block or
    // delete itself.
    const bool sameFile = key(from) == key(to);
    if (!sameFile && exists(to))
        return L(QStringLiteral("Đã có mẫu quy tắc tên \"%@\"."), {cleanName(to)});
    // The new file first: a failure half way leaves the preset under its old name.
    if (std::optional<QString> problem = save(to, std::get<RulesFile>(std::move(read))))
        return problem;
    // When this removal fails, the preset exists under both names and the problem is returned.
    if (!sameFile)
        return remove(from);
    return std::nullopt;
}

std::optional<QString> remove(const QString& name)
{
    // Loading first means that a file which does not read as a preset is reported and not deleted.
    std::variant<RulesFile, QString> read = load(name);
    if (auto* problem = std::get_if<QString>(&read))
        return *problem;
    QString error;
    if (!FileOps::removeFile(pathOf(name), &error))
        return error;
    return std::nullopt;
}

std::variant<RulesFile, QString> readExported(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return L(QStringLiteral("không đọc được %@: %@"), {path, file.errorString()});
    if (file.size() > maxFileSize)
        return L(QStringLiteral("%@ quá lớn để là một mẫu quy tắc."), {path});
    // The read has its own bound, which holds even if the file grows after its size was checked.
    std::variant<RulesFile, QString> parsed = RulesJson::parse(file.read(maxFileSize + 1));
    if (auto* problem = std::get_if<QString>(&parsed))
        return QStringLiteral("%1: %2").arg(path, *problem);
    return parsed;
}

std::optional<QString> writeExported(const QString& path, const RulesFile& settings)
{
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure before
    // that leaves what was at the path unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(RulesJson::encode(settings)) < 0 || !file.commit())
        return L(QStringLiteral("không ghi được %@: %@"), {path, file.errorString()});
    return std::nullopt;
}

} // namespace Presets
