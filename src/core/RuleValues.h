// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenameRules.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// Values of rule fields as they arrive from outside: JSON members of a rules file, and
// the texts of command-line options. Each reader answers the value, or nothing when
// the input is not one; what a field's value must be is told by describe().
namespace RuleValues
{

std::optional<QString> fromJson(const QJsonValue& v, const QString*);
std::optional<bool> fromJson(const QJsonValue& v, const bool*);
std::optional<qint64> fromJson(const QJsonValue& v, const qint64*);
template <typename E> std::optional<E> fromJson(const QJsonValue& v, const E*)
{
    return v.isString() ? optionFromText<E>(v.toString()) : std::nullopt;
}

std::optional<QString> fromText(const QString& v, const QString*);
std::optional<qint64> fromText(const QString& v, const qint64*);

// A position: N characters from the start, -N from the end, or "end"; a rules file may
// give the number as a JSON number.
std::optional<TextPosition> fromText(const QString& v, const TextPosition*);
std::optional<TextPosition> fromJson(const QJsonValue& v, const TextPosition*);
QString describeText(const TextPosition*);
QString describeJson(const TextPosition*);
// An option by its id in any letter case ("upper", "Dash") or its Vietnamese label.
template <typename E> std::optional<E> fromText(const QString& v, const E*)
{
    return optionFromText<E>(v);
}

QString describeChoices(const QStringList& names);

// What the JSON value of a field of this type must be, for error messages.
QString describeJson(const QString*);
QString describeJson(const bool*);
QString describeJson(const qint64*);
template <typename E> QString describeJson(const E*)
{
    QStringList names;
    for (E value : Option<E>::allCases)
        names << QLatin1Char('"') + optionId(value) + QLatin1Char('"');
    return describeChoices(names);
}

// What the option value of a field of this type must be, for error messages.
QString describeText(const QString*);
QString describeText(const qint64*);
template <typename E> QString describeText(const E*)
{
    QStringList names;
    for (E value : Option<E>::allCases)
        names << QString(optionId(value));
    return describeChoices(names);
}

} // namespace RuleValues
