// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenameRules.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

// The rules and order as a JSON object whose members are the field names of
// RenameRules (options by their ASCII ids) plus an optional "order". Members left out
// keep their defaults. nomira-cli reads it with --rules, and saved presets are files
// of the same form, so that one can be handed to the other.
struct RulesFile {
    RenameRules rules;
    std::optional<SortOrder> order;
    // What the file calls itself ("name"): the title of a saved preset. It names the
    // rules and changes none of them.
    QString name;
};

namespace RulesJson
{

// The form this program writes ("version"); a file of a later form is refused rather
// than half understood.
inline constexpr int formatVersion = 1;

// The settings, or a one-line description of what is wrong with the text, in the
// interface language (an unknown member or a bad value is named).
std::variant<RulesFile, QString> parse(const QByteArray& json);

// Every field, so that a file written today means the same under later defaults;
// parse(encode(x)) gives x back.
QByteArray encode(const RulesFile& settings);

} // namespace RulesJson
