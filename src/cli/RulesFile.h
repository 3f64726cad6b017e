// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenameRules.h"

#include <QString>
#include <optional>
#include <variant>

// The rules and order of a run of nomira-cli, read from a JSON object whose members
// are the field names of RenameRules (options by their raw values) plus an optional
// "order". Members left out keep their defaults.
struct RulesFile {
    RenameRules rules;
    std::optional<SortOrder> order;
};

// The settings, or a one-line description of what is wrong with the file, in the
// interface language.
std::variant<RulesFile, QString> readRulesFile(const QString& path);
std::variant<RulesFile, QString> parseRules(const QByteArray& json);
