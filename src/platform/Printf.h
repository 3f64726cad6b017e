// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <initializer_list>
#include <span>
#include <variant>

// One argument of a printf-style format: an integer for %d, a text for %@.
class FormatArg
{
public:
    template <typename I>
    requires std::is_integral_v<I> FormatArg(I value) : m_value(static_cast<qint64>(value)) {}
    FormatArg(const QString& text) : m_value(text) {}
    FormatArg(const char16_t* text) : m_value(QString::fromUtf16(text)) {}

    const std::variant<qint64, QString>& value() const { return m_value; }

private:
    std::variant<qint64, QString> m_value;
};

// Fills %d, %@ and %0Nd (and %%) in order with the arguments, printf style, with the
// given locale ("vi_VN" or "en_US"; no directive used by this program depends on it).
// A directive without an argument left, or of the wrong kind, is written as it stands.
QString formatPrintf(const QString& format, std::span<const FormatArg> args, const QString& locale);
