// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Problem.h"
#include "core/RenameFile.h"
#include "core/RenameRules.h"

#include <QString>
#include <vector>

// Files that belong together because a camera or phone made them together: in one
// folder, the files of one stem (letter case ignored). The lead is the one that
// matters most to the user, in this priority: image (JPEG, HEIC, PNG, …), camera raw,
// video, sidecar. The others of lower kinds follow it: a Live Photo's video, a raw
// shot beside its JPEG, an editor's or the phone's sidecar. They take the lead's new
// stem and keep their own extension, so that viewers that pair files by stem still
// pair them. A second file of the lead's kind (two videos of one stem), or a second
// file with the same extension as a member, stands alone.
namespace Companions
{

enum class Kind : quint8 { other, image, raw, video, sidecar };

// The kind of a file by its extension, letter case ignored.
Kind kindOf(QStringView extension);

// For every file of the list, the position of the lead it follows, or -1 for a file
// that follows none (leads themselves, lone files, files of other kinds). Linear in
// the list.
std::vector<qint32> leads(const std::vector<RenameFile>& files);

// The new name of a companion: the stem of its lead's new name, then its own
// extension, lower-cased when the rules lower-case extensions.
QString followingName(const RenameFile& lead, const QString& leadNewName, const RenameFile& file,
                      const RenameRules& rules);

// A lead whose name has a problem holds back its companions that would move: they
// get Problem::heldBack, so that the preview shows why they wait.
void holdBack(const std::vector<RenameFile>& files, const std::vector<QString>& newNames,
              const std::vector<qint32>& leads, std::vector<Problem>& problems);

// The length of the stem of a new name built for a file whose current extension is
// `extension`: the name without "." and that extension (in any letter case), or
// the stem of the name by the usual split when it does not end so.
qsizetype stemLength(QStringView newName, QStringView extension);

// How many groups of the list would lose their shared stem under these new names:
// the hint that shows the user the option that keeps them together.
qsizetype splitGroups(const std::vector<RenameFile>& files, const std::vector<qint32>& leads,
                      const std::vector<QString>& newNames);

} // namespace Companions
