// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RulesJson.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

// Rules saved under a name of the user's, one file each in the "presets" folder of
// the per-user data folder, in the form nomira-cli reads with --rules. The window and
// nomira-cli share them. A file there that this user did not write for himself (a
// link, another user's, readable by others, too large, of a later form, damaged) is
// left as it is and reported, never obeyed.
namespace Presets
{

// Longer names are refused rather than cut, so that two never end up as one.
inline constexpr qsizetype maxNameLength = 200;
// Every field of the rules with long texts fits many times over.
inline constexpr qint64 maxFileSize = qint64(256) * 1024;

QString folder();

// The name as stored: without the spaces around it, composed (NFC). Names that differ
// only in letter case name one preset.
QString cleanName(const QString& name);

// The file of a preset within folder(): a readable ASCII part of the name and a hash
// of the whole, so that any text - "../x", "/", NUL, 10,000 characters, names that
// differ only in case on a volume that ignores case - gives a plain, short name of
// its own that cannot leave the folder.
QString fileName(const QString& name);

// Why a name cannot be used (empty, too long), or nothing.
std::optional<QString> checkName(const QString& name);

struct Listing {
    QStringList names;    // sorted for the reader
    QStringList problems; // one sentence per file left alone
};
Listing list();

// Whether a preset of that name (in any letter case) is stored, good or not.
bool exists(const QString& name);

// The preset's settings (its `name` set), or why it cannot be used.
std::variant<RulesFile, QString> load(const QString& name);

// Saves the settings under the name, replacing a preset of the same name. Refused,
// and nothing written, when a file is at that place that is not a good preset.
std::optional<QString> save(const QString& name, RulesFile settings);

// Gives the preset a new name; refused when another preset has it already.
std::optional<QString> rename(const QString& from, const QString& to);

std::optional<QString> remove(const QString& name);

// A preset exported by hand (or a rules file of nomira-cli): read from anywhere the
// user chooses, and kept to the same size limit.
std::variant<RulesFile, QString> readExported(const QString& path);
std::optional<QString> writeExported(const QString& path, const RulesFile& settings);

} // namespace Presets
