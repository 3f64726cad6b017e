// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/RulesFile.h"

#include "cli/RuleValues.h"
#include "language/Lang.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace
{

QString typeError(const QString& key, const QString& expected)
{
    return L(QStringLiteral("\"%@\" phải là %@"), {key, expected});
}

// Sets the member named `key`; false when no field has that name.
bool setMember(const QString& key, const QJsonValue& value, RulesFile& out, std::optional<QString>& problem)
{
    if (key == QLatin1String("order")) {
        const SortOrder* type = nullptr;
        if (auto order = RuleValues::fromJson(value, type))
            out.order = *order;
        else
            problem = typeError(key, RuleValues::describeJson(type));
        return true;
    }
    bool known = false;
    forEachRuleField([&](const auto& field) {
        if (known || key != QLatin1String(field.name))
            return;
        known = true;
        using T = typename std::decay_t<decltype(field)>::Type;
        const T* type = nullptr;
        if (std::optional<T> v = RuleValues::fromJson(value, type))
            out.rules.*field.member = *v;
        else
            problem = typeError(key, RuleValues::describeJson(type));
    });
    return known;
}

} // namespace

std::variant<RulesFile, QString> parseRules(const QByteArray& json)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return L(QStringLiteral("không phải JSON hợp lệ ở vị trí %d: %@"),
                 {error.offset, error.errorString()});
    if (!doc.isObject())
        return L(QStringLiteral("các quy tắc phải là một đối tượng JSON"));

    RulesFile result;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::optional<QString> problem;
        // A misspelt member would otherwise be ignored silently and the run would
        // show default rules.
        if (!setMember(it.key(), it.value(), result, problem))
            return L(QStringLiteral("thành phần lạ \"%@\""), {it.key()});
        if (problem)
            return *problem;
    }
    return result;
}

std::variant<RulesFile, QString> readRulesFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return L(QStringLiteral("không đọc được %@: %@"), {path, file.errorString()});
    std::variant<RulesFile, QString> parsed = parseRules(file.readAll());
    if (auto* problem = std::get_if<QString>(&parsed))
        return QStringLiteral("%1: %2").arg(path, *problem);
    return parsed;
}
