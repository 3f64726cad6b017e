#include "core/NameValidation.h"

#include "core/Parallel.h"
#include "language/Lang.h"
#include "platform/FileQuery.h"
#include "platform/Text.h"

namespace NameValidation {

namespace {

// Below this many files per thread a second thread costs more than it saves.
constexpr qsizetype kFilesPerThread = 1500;

// Keys compare as the names do: ignoring case, and equal under canonical equivalence.
QString folded(const QString& text) { return Text::nfc(Text::lowercased(text)); }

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

const QString& FolderCache::lowered(const QString& folderPath)
{
    if (m_lowered.isNull() || folderPath != m_folder) {
        m_folder = folderPath;
        m_lowered = folded(folderPath);
    }
    return m_lowered;
}

Candidate candidate(const RenameFile& file, QString newName, FolderCache& folders)
{
    Candidate c;
    c.newName = std::move(newName);
    c.changed = !Text::canonicallyEqual(c.newName, file.url.lastPathComponent());

    const FileUrl folder = file.url.deletingLastPathComponent();
    const QString& folderKey = folders.lowered(folder.path());
    const QString nameKey = folded(c.newName);
    c.listKey = folderKey + u'/' + nameKey;
    c.ownPath = folded(file.url.path());
    if (!c.changed)
        return c;

    c.early = problemOfName(c.newName);
    if (c.early != Problem::none)
        return c;
    c.targetPath = folder.appendingPathComponent(c.newName).path();
    // Lower-casing and composing stop at "/", so the pieces can be done apart.
    c.targetKey = folder.path().endsWith(u'/') ? folderKey + nameKey : c.listKey;
    return c;
}

Problem problem(const Candidate& c, const ListTables& tables)
{
    if (!c.changed)
        return Problem::none;
    if (c.early != Problem::none)
        return c.early;
    if (tables.nameCounts.value(c.listKey) > 1)
        return Problem::duplicateInList;
    // The target folds to the file itself: only letter case (or composition) changes.
    if (c.targetKey == c.ownPath)
        return Problem::none;
    if (!pathExists(c.targetPath))
        return Problem::none;
    // Whatever is in the way is a file of the list: the two-phase move clears it
    // before any file takes its final name.
    if (tables.listPaths.contains(c.targetKey))
        return Problem::none;
    return Problem::takenOnDisk;
}

std::vector<Problem> check(const std::vector<RenameFile>& files, const std::vector<QString>& newNames)
{
    const qsizetype count = qsizetype(std::min(files.size(), newNames.size()));
    const int threads = Parallel::threadsFor(count, kFilesPerThread);

    std::vector<Candidate> candidates(static_cast<size_t>(count));
    Parallel::forEachSlice(count, threads, [&](qsizetype begin, qsizetype end, int) {
        FolderCache folders;
        for (qsizetype i = begin; i < end; ++i)
            candidates[size_t(i)] = candidate(files[size_t(i)], newNames[size_t(i)], folders);
    });

    ListTables tables;
    tables.nameCounts.reserve(count);
    tables.listPaths.reserve(count);
    for (const Candidate& c : candidates) {
        ++tables.nameCounts[c.listKey];
        tables.listPaths.insert(c.ownPath);
    }

    std::vector<Problem> out(size_t(count), Problem::none);
    Parallel::forEachSlice(count, threads, [&](qsizetype begin, qsizetype end, int) {
        for (qsizetype i = begin; i < end; ++i)
            out[size_t(i)] = problem(candidates[size_t(i)], tables);
    });
    return out;
}

}  // namespace NameValidation
