// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenamePlan.h"

#include <QString>
#include <vector>

// Numbering only where names collide: among the files of one folder whose new names
// are equal with letter case ignored (as the duplicate check compares them), the
// first in list order keeps the plain name and the others get "-2", "-3", … before
// the extension.
namespace DuplicateFix
{

// Changes `newNames` in place. A file whose new name is its current name keeps it
// whatever its place in the list, so that running the same rules again renames
// nothing. A number is taken only where the name it makes is no other file's new name
// in the list and was given to no one before; the disk is not asked, so that a name
// that is taken there still shows as a problem. `leads` (empty, or one entry per file
// as Companions::leads gives) makes a group take one number: the lead's and its
// companions' names move together.
void apply(const std::vector<RenameFile>& files, std::vector<QString>& newNames,
           const std::vector<qint32>& leads);

// The name with "-<number>" put at the end of its stem of `stemLength` units.
QString numbered(const QString& newName, qsizetype stemLength, qint64 number);

// How many problems of the plan are names that collide in the list, which numbering
// only where names collide would resolve.
qsizetype fixableCount(const RenamePlan& plan);

} // namespace DuplicateFix
