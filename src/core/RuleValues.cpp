// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RuleValues.h"

#include "language/Lang.h"

#include <cmath>
#include <limits>

namespace RuleValues
{

std::optional<QString> fromJson(const QJsonValue& v, const QString*)
{
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<bool> fromJson(const QJsonValue& v, const bool*)
{
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

std::optional<qint64> fromJson(const QJsonValue& v, const qint64*)
{
    // JSON numbers arrive as doubles: only whole numbers that a double holds exactly
    // are taken, so that nothing is rounded behind the user's back.
    constexpr double exact = 9007199254740992.0; // 2^53
    const double d = v.toDouble();
    if (!v.isDouble() || std::trunc(d) != d || std::fabs(d) > exact)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<QString> fromText(const QString& v, const QString*)
{
    return v;
}

std::optional<qint64> fromText(const QString& v, const qint64*)
{
    bool ok = false;
    const qint64 n = v.toLongLong(&ok, 10);
    return ok ? std::optional(n) : std::nullopt;
}

std::optional<TextPosition> fromText(const QString& v, const TextPosition*)
{
    if (v == QLatin1String("end"))
        return TextPosition{0, true};
    const std::optional<qint64> n = fromText(v, static_cast<const qint64*>(nullptr));
    if (!n)
        return std::nullopt;
    if (v.startsWith(u'-'))
        return TextPosition{
            *n == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -*n, true};
    return TextPosition{*n, false};
}

std::optional<TextPosition> fromJson(const QJsonValue& v, const TextPosition*)
{
    if (v.isString())
        return fromText(v.toString(), static_cast<const TextPosition*>(nullptr));
    if (std::optional<qint64> n = fromJson(v, static_cast<const qint64*>(nullptr)))
        return *n < 0 ? TextPosition{-*n, true} : TextPosition{*n, false};
    return std::nullopt;
}

QString describeText(const TextPosition*)
{
    return L(QStringLiteral("N, -N hoặc end"));
}

QString describeJson(const TextPosition*)
{
    return L(QStringLiteral("một số nguyên hoặc \"end\""));
}

QString describeChoices(const QStringList& names)
{
    return L(QStringLiteral("một trong %@"), {names.join(QStringLiteral(", "))});
}

QString describeJson(const QString*)
{
    return L(QStringLiteral("một chuỗi"));
}
QString describeJson(const bool*)
{
    return L(QStringLiteral("true hoặc false"));
}
QString describeJson(const qint64*)
{
    return L(QStringLiteral("một số nguyên"));
}
QString describeText(const QString*)
{
    return L(QStringLiteral("một chuỗi"));
}
QString describeText(const qint64*)
{
    return L(QStringLiteral("một số nguyên"));
}

} // namespace RuleValues
