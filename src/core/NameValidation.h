#pragma once

#include "core/RenameFile.h"

#include <QHash>
#include <QSet>
#include <optional>
#include <vector>

// The second pass of the plan: what stops a file from taking its new name. The checks
// run in a fixed order and the first that applies is the file's problem.
namespace NameValidation {

enum class Problem { none, empty, forbiddenCharacter, tooLong, duplicateInList, takenOnDisk };

// The user-visible text of a problem in the interface language of the moment.
std::optional<QString> text(Problem problem);

// Everything the checks need to know of one file and its new name. Made per file,
// on any thread, before the list-wide tables exist.
struct Candidate {
    QString newName;
    bool changed = false;
    Problem early = Problem::none;  // from the name alone (empty, forbidden, too long)
    QString listKey;     // folder path + "/" + new name, lower-cased and composed
    QString ownPath;     // the file's own path, lower-cased and composed
    QString targetPath;  // where the new name puts the file (only when it may move)
    QString targetKey;   // the same, lower-cased and composed
};

// Remembers the last folder's lower-cased form: a list holds long runs of files of
// one folder. One per thread.
class FolderCache {
public:
    const QString& lowered(const QString& folderPath);

private:
    QString m_folder;
    QString m_lowered;
};

Candidate candidate(const RenameFile& file, QString newName, FolderCache& folders);

// The list-wide tables: how many files of the list end up with each folder + name, and
// the lower-cased paths of the list's own files.
struct ListTables {
    QHash<QString, int> nameCounts;
    QSet<QString> listPaths;
};

// The problem of one candidate; asks the disk only when every other check passed.
Problem problem(const Candidate& candidate, const ListTables& tables);

// The whole pass: one problem per file of the list, in list order, for the new names
// built for them (same length, same order). Long lists are checked on several threads.
std::vector<Problem> check(const std::vector<RenameFile>& files, const std::vector<QString>& newNames);

}  // namespace NameValidation
