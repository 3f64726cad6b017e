// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileQuery.h"

#include <QLatin1StringView>
#include <QString>
#include <QtGlobal>

#include <optional>

// What stops a file from taking its new name. The plan carries the code; the words
// are looked up where they are shown, in the language of that moment, so that a
// script matches on the id whatever language the user reads.
enum class Problem : quint8 {
    none,
    empty,        // empty, or a name that begins with "."
    forbidden,    // a character or an ending the target folder cannot store
    tooLong,      // more than 255 bytes in UTF-8
    duplicate,    // another file of the list gets the same name in the same folder
    taken,        // the folder holds another entry under that name
    invalidRules, // the rules themselves cannot be carried out (a find pattern that is not valid)
    // Not one of the checks: a companion gets it when its lead's name has a problem,
    // since the two move together or not at all.
    heldBack,
};

namespace Problems
{

// The stable ASCII id of a problem ("empty", "forbidden", "tooLong", "duplicate",
// "taken", "invalidRules", "heldBack"); empty for none.
QLatin1StringView id(Problem problem);

// The user-visible text of a problem in the interface language of the moment;
// nothing for none. A name forbidden by its folder's file system alone says which
// file system refuses it.
std::optional<QString> text(Problem problem, FileSystemFamily refusedBy = FileSystemFamily::other);

// The name of a file system family as users know it ("FAT", "exFAT", "NTFS", "SMB").
QString fileSystemName(FileSystemFamily family);

} // namespace Problems
