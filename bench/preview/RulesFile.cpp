#include "RulesFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <functional>
#include <map>

namespace
{

using Setter = std::function<std::optional<QString>(const QJsonValue&, RulesFile&)>;

QString typeError(const QString& key, const char* expected)
{
    return QStringLiteral("\"%1\" must be %2").arg(key, QLatin1String(expected));
}

Setter text(QString RenameRules::*field, const QString& key)
{
    return [field, key](const QJsonValue& v, RulesFile& out) -> std::optional<QString> {
        if (!v.isString())
            return typeError(key, "a string");
        out.rules.*field = v.toString();
        return std::nullopt;
    };
}

Setter flag(bool RenameRules::*field, const QString& key)
{
    return [field, key](const QJsonValue& v, RulesFile& out) -> std::optional<QString> {
        if (!v.isBool())
            return typeError(key, "true or false");
        out.rules.*field = v.toBool();
        return std::nullopt;
    };
}

Setter integer(qint64 RenameRules::*field, const QString& key)
{
    return [field, key](const QJsonValue& v, RulesFile& out) -> std::optional<QString> {
        // JSON numbers arrive as doubles: only whole numbers that a double holds
        // exactly are taken, so that nothing is rounded behind the user's back.
        constexpr double exact = 9007199254740992.0; // 2^53
        double d = v.toDouble();
        if (!v.isDouble() || std::trunc(d) != d || std::fabs(d) > exact)
            return typeError(key, "a whole number");
        out.rules.*field = static_cast<qint64>(d);
        return std::nullopt;
    };
}

template <typename E> QString choices()
{
    QStringList names;
    for (E value : Option<E>::allCases)
        names << QLatin1Char('"') + rawValue(value) + QLatin1Char('"');
    return names.join(QStringLiteral(", "));
}

template <typename E> Setter option(std::function<void(RulesFile&, E)> assign, const QString& key)
{
    return [assign, key](const QJsonValue& v, RulesFile& out) -> std::optional<QString> {
        std::optional<E> value = v.isString() ? fromRawValue<E>(v.toString()) : std::nullopt;
        if (!value)
            return QStringLiteral("\"%1\" must be one of %2").arg(key, choices<E>());
        assign(out, *value);
        return std::nullopt;
    };
}

const std::map<QString, Setter>& setters()
{
    static const std::map<QString, Setter> table = [] {
        std::map<QString, Setter> t;
        auto addText = [&t](const char* key, QString RenameRules::*field) {
            QString k = QLatin1String(key);
            t[k] = text(field, k);
        };
        auto addFlag = [&t](const char* key, bool RenameRules::*field) {
            QString k = QLatin1String(key);
            t[k] = flag(field, k);
        };
        auto addInteger = [&t](const char* key, qint64 RenameRules::*field) {
            QString k = QLatin1String(key);
            t[k] = integer(field, k);
        };
        addText("find", &RenameRules::find);
        addText("replace", &RenameRules::replace);
        addFlag("matchCase", &RenameRules::matchCase);
        addText("prefix", &RenameRules::prefix);
        addText("suffix", &RenameRules::suffix);
        addFlag("useDateName", &RenameRules::useDateName);
        addText("dateFormat", &RenameRules::dateFormat);
        addFlag("numbering", &RenameRules::numbering);
        t[QStringLiteral("numberPosition")] =
            option<NumberPosition>([](RulesFile& r, NumberPosition v) { r.rules.numberPosition = v; },
                                   QStringLiteral("numberPosition"));
        addInteger("numberStart", &RenameRules::numberStart);
        addInteger("numberDigits", &RenameRules::numberDigits);
        addText("numberSeparator", &RenameRules::numberSeparator);
        t[QStringLiteral("caseStyle")] = option<CaseStyle>(
            [](RulesFile& r, CaseStyle v) { r.rules.caseStyle = v; }, QStringLiteral("caseStyle"));
        addFlag("removeAccents", &RenameRules::removeAccents);
        t[QStringLiteral("spaces")] = option<SpaceStyle>(
            [](RulesFile& r, SpaceStyle v) { r.rules.spaces = v; }, QStringLiteral("spaces"));
        addFlag("lowercaseExtension", &RenameRules::lowercaseExtension);
        t[QStringLiteral("order")] =
            option<SortOrder>([](RulesFile& r, SortOrder v) { r.order = v; }, QStringLiteral("order"));
        return t;
    }();
    return table;
}

} // namespace

std::variant<RulesFile, QString> parseRules(const QByteArray& json)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("not valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString());
    if (!doc.isObject())
        return QStringLiteral("the rules must be a JSON object");

    RulesFile result;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto setter = setters().find(it.key());
        // A misspelt member would otherwise be ignored silently and the run would
        // show default rules.
        if (setter == setters().end())
            return QStringLiteral("unknown member \"%1\"").arg(it.key());
        if (std::optional<QString> problem = setter->second(it.value(), result))
            return *problem;
    }
    return result;
}

std::variant<RulesFile, QString> readRulesFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    std::variant<RulesFile, QString> parsed = parseRules(file.readAll());
    if (auto* problem = std::get_if<QString>(&parsed))
        return QStringLiteral("%1: %2").arg(path, *problem);
    return parsed;
}
