// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RulesJson.h"

#include <QString>
#include <variant>

// The settings of the file named by --rules, or a one-line description of what is
// wrong with it, in the interface language.
std::variant<RulesFile, QString> readRulesFile(const QString& path);
std::variant<RulesFile, QString> parseRules(const QByteArray& json);
