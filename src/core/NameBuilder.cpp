// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NameBuilder.h"

#include "core/RenameEngine.h"
#include "platform/DateFormat.h"
#include "platform/Text.h"

#include <QStringBuilder>

#include <algorithm>

NameBuilder::NameBuilder(const RenameRules& rules)
    : m_rules(rules), m_find(Text::nfc(rules.find)), m_replace(Text::nfc(rules.replace))
{
    if (rules.useDateName) {
        const QString pattern = rules.dateFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : rules.dateFormat;
        m_dates = std::make_unique<DateFormatter>(pattern);
    }
    if (rules.caseStyle == CaseStyle::title)
        m_titles = std::make_unique<TitleCaser>("vi_VN");
}

NameBuilder::~NameBuilder() = default;

QString NameBuilder::numberText(qint64 start, qint64 position, qint64 digits)
{
    // Sign and magnitude in 64 unsigned bits hold every start + position exactly:
    // |start| <= 2^63 and 0 <= position < 2^63.
    const quint64 offset = quint64(std::max<qint64>(position, 0));
    bool negative = false;
    quint64 magnitude;
    if (start >= 0) {
        magnitude = quint64(start) + offset;
    } else {
        const quint64 below = quint64(0) - quint64(start);
        negative = offset < below;
        magnitude = negative ? below - offset : offset - below;
    }

    char digitsBuffer[24];
    int length = 0;
    do {
        digitsBuffer[length++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    const qsizetype width = std::clamp<qint64>(digits, 1, 12);
    const qsizetype zeros = std::max<qsizetype>(0, width - length - (negative ? 1 : 0));
    QString text;
    text.reserve(zeros + length + 1);
    if (negative)
        text += u'-';
    text += QString(zeros, u'0');
    while (length > 0)
        text += QLatin1Char(digitsBuffer[--length]);
    return text;
}

QString NameBuilder::baseName(const RenameFile& file, QStringView stem) const
{
    QString base = m_dates ? m_dates->format(file.date) : stem.toString();
    base = Text::nfc(base);
    if (!m_rules.find.isEmpty())
        base = Text::replacingOccurrences(base, m_find, m_replace, !m_rules.matchCase);
    return base;
}

QString NameBuilder::withNumber(const QString& base, qint64 position) const
{
    if (!m_rules.numbering)
        return base;
    QString number = numberText(m_rules.numberStart, position, m_rules.numberDigits);
    switch (m_rules.numberPosition) {
    case NumberPosition::after:
        return base % m_rules.numberSeparator % number;
    case NumberPosition::before:
        return number % m_rules.numberSeparator % base;
    case NumberPosition::replace:
        return number;
    }
    return base;
}

QString NameBuilder::cased(const QString& name) const
{
    switch (m_rules.caseStyle) {
    case CaseStyle::keep:
        return name;
    case CaseStyle::lower:
        return Text::lowercased(name);
    case CaseStyle::upper:
        return Text::uppercased(name);
    case CaseStyle::title:
        return (*m_titles)(name);
    }
    return name;
}

QString NameBuilder::newName(const RenameFile& file, qint64 position) const
{
    const QStringView current = file.url.lastPathComponentView();
    QString name = withNumber(baseName(file, FileUrl::stemView(current)), position);
    if (!m_rules.prefix.isEmpty() || !m_rules.suffix.isEmpty())
        name = m_rules.prefix % name % m_rules.suffix;
    name = cased(name);
    if (m_rules.removeAccents)
        name = withoutVietnameseAccents(name);
    if (m_rules.spaces != SpaceStyle::keep && name.contains(u' '))
        name.replace(u' ', m_rules.spaces == SpaceStyle::dash ? u'-' : u'_');
    name = Text::trimmedWhitespaces(name);

    const QStringView ext = FileUrl::extensionView(current);
    if (ext.isEmpty())
        return name;
    name.reserve(name.size() + 1 + ext.size());
    name += u'.';
    if (m_rules.lowercaseExtension)
        name += Text::lowercased(ext.toString());
    else
        name += ext;
    return name;
}
