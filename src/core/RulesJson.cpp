// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RulesJson.h"

#include "core/RuleValues.h"
#include "language/Lang.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace
{

QString typeError(const QString& key, const QString& expected)
{
    return L(QStringLiteral("\"%@\" phải là %@"), {key, expected});
}

// The version and name members, which say what the file is rather than set a rule.
bool setHeader(const QString& key, const QJsonValue& value, RulesFile& out, std::optional<QString>& problem)
{
    if (key == QLatin1String("version")) {
        const std::optional<qint64> version =
            RuleValues::fromJson(value, static_cast<const qint64*>(nullptr));
        if (!version || *version < 1)
            problem = typeError(key, RuleValues::describeJson(static_cast<const qint64*>(nullptr)));
        else if (*version > RulesJson::formatVersion)
            problem = L(QStringLiteral("được ghi bởi một phiên bản Nomira mới hơn (dạng %d)"), {*version});
        return true;
    }
    if (key == QLatin1String("name")) {
        if (value.isString())
            out.name = value.toString();
        else
            problem = typeError(key, RuleValues::describeJson(static_cast<const QString*>(nullptr)));
        return true;
    }
    return false;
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
    if (setHeader(key, value, out, problem))
        return true;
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

QJsonValue toJson(const QString& v)
{
    return v;
}
QJsonValue toJson(bool v)
{
    return v;
}
QJsonValue toJson(qint64 v)
{
    return v;
}
QJsonValue toJson(const TextPosition& v)
{
    // "end" is the one place from the end that has no negative number.
    if (v.fromEnd && v.offset == 0)
        return QStringLiteral("end");
    return v.fromEnd ? -v.offset : v.offset;
}
template <typename E> QJsonValue toJson(E v)
{
    return QString(optionId(v));
}

} // namespace

namespace RulesJson
{

std::variant<RulesFile, QString> parse(const QByteArray& json)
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

QByteArray encode(const RulesFile& settings)
{
    QJsonObject object;
    object.insert(QStringLiteral("version"), formatVersion);
    if (!settings.name.isEmpty())
        object.insert(QStringLiteral("name"), settings.name);
    forEachRuleField([&](const auto& field) {
        object.insert(QLatin1String(field.name), toJson(settings.rules.*field.member));
    });
    if (settings.order)
        object.insert(QStringLiteral("order"), toJson(*settings.order));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace RulesJson
