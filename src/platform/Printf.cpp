// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Printf.h"

#include <algorithm>

namespace
{

// A translated table or a rule may hold any width; a runaway one must not turn a
// number into megabytes of zeros.
constexpr qsizetype kMaxWidth = 1024;

struct Directive {
    qsizetype end = 0; // index just past the conversion character
    bool zeroPad = false;
    qsizetype width = 0;
    QChar conversion;
};

// Reads "%[0][width][l|ll|q|z|t|j|h|hh](d|i|@|%)" starting at the '%' at `start`.
// Returns false for anything else, which is then written as it stands.
bool parseDirective(const QString& format, qsizetype start, Directive& out)
{
    const qsizetype n = format.size();
    qsizetype i = start + 1;
    if (i < n && format[i] == u'0') {
        out.zeroPad = true;
        while (i < n && format[i] == u'0')
            ++i;
    }
    qsizetype width = 0;
    while (i < n && format[i] >= u'0' && format[i] <= u'9') {
        width = std::min<qsizetype>(width * 10 + (format[i].unicode() - u'0'), kMaxWidth);
        ++i;
    }
    while (i < n && (format[i] == u'l' || format[i] == u'q' || format[i] == u'h' || format[i] == u'z' ||
                     format[i] == u't' || format[i] == u'j'))
        ++i;
    if (i >= n)
        return false;
    const QChar c = format[i];
    if (c != u'd' && c != u'i' && c != u'@' && c != u'%')
        return false;
    out.width = width;
    out.conversion = c;
    out.end = i + 1;
    return true;
}

QString formatInteger(qint64 value, const Directive& d)
{
    // Built from the magnitude as unsigned so that the smallest 64-bit value has
    // no overflow on negation.
    const bool negative = value < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    const qsizetype signWidth = negative ? 1 : 0;
    const qsizetype pad = d.width - digits.size() - signWidth;
    if (pad > 0 && d.zeroPad)
        digits.prepend(QString(pad, u'0'));
    if (negative)
        digits.prepend(u'-');
    if (pad > 0 && !d.zeroPad)
        digits.prepend(QString(pad, u' '));
    return digits;
}

QString formatText(const QString& text, const Directive& d)
{
    const qsizetype pad = d.width - text.size();
    return pad > 0 ? QString(pad, u' ') + text : text;
}

} // namespace

QString formatPrintf(const QString& format, std::span<const FormatArg> args, const QString& locale)
{
    // No directive this program uses depends on the locale: %d has no grouping.
    Q_UNUSED(locale);
    QString out;
    out.reserve(format.size() + 16);
    std::size_t next = 0;
    qsizetype i = 0;
    const qsizetype n = format.size();
    while (i < n) {
        const qsizetype pct = format.indexOf(u'%', i);
        if (pct < 0) {
            out += QStringView(format).mid(i);
            break;
        }
        out += QStringView(format).mid(i, pct - i);
        Directive d;
        if (!parseDirective(format, pct, d)) {
            out += u'%';
            i = pct + 1;
            continue;
        }
        const QStringView asWritten = QStringView(format).mid(pct, d.end - pct);
        i = d.end;
        if (d.conversion == u'%') {
            out += u'%';
            continue;
        }
        if (next >= args.size()) {
            out += asWritten;
            continue;
        }
        // A directive of the wrong kind still uses up its argument, so that the
        // directives after it keep their own arguments.
        const auto& value = args[next++].value();
        if (d.conversion == u'@') {
            if (const auto* text = std::get_if<QString>(&value))
                out += formatText(*text, d);
            else
                out += asWritten;
        } else {
            if (const auto* number = std::get_if<qint64>(&value))
                out += formatInteger(*number, d);
            else
                out += asWritten;
        }
    }
    return out;
}
