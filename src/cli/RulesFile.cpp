// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/RulesFile.h"

#include "language/Lang.h"

#include <QFile>

// Reads a rules file whole and parses its JSON into settings, or gives one line of text saying
// what went wrong.
std::variant<RulesFile, QString> parseRules(const QByteArray& json)
{
    return RulesJson::parse(json);
}

std::variant<RulesFile, QString> readRulesFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return L(QStringLiteral("không đọc được %@: %@"), {path, file.errorString()});
    std::variant<RulesFile, QString> parsed = parseRules(file.readAll());
    // The parser sees only bytes, so the path is added here.
    if (auto* problem = std::get_if<QString>(&parsed))
        return QStringLiteral("%1: %2").arg(path, *problem);
    return parsed;
}
