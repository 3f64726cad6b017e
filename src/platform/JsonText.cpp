// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JsonText.h"

void appendJsonString(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    auto escapeUnit = [&out](char16_t u) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += hex[(u >> shift) & 0xf];
    };
    out += '"';
    const qsizetype size = text.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < size; ++i) {
        // A run of printable ASCII that needs no escape goes in at once: journals and
        // undo logs hold tens of thousands of paths.
        qsizetype plain = i;
        while (plain < size && units[plain] >= 0x20 && units[plain] < 0x80 && units[plain] != u'"' &&
               units[plain] != u'\\')
            ++plain;
        if (plain > i) {
            const qsizetype at = out.size();
            out.resize(at + (plain - i));
            char* o = out.data() + at;
            for (qsizetype k = i; k < plain; ++k)
                *o++ = char(units[k]);
            i = plain;
            if (i == size)
                break;
        }
        const char16_t u = units[i];
        switch (u) {
        case u'"':
            out += "\\\"";
            continue;
        case u'\\':
            out += "\\\\";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        const bool pair =
            QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode());
        if (u < 0x20 || (QChar::isSurrogate(u) && !pair)) {
            // A control character, or a lone surrogate - a byte of a file name that is
            // not UTF-8 - which has no UTF-8 form: its \u escape brings the text back
            // whole (ours and Python's readers).
            escapeUnit(u);
        } else if (u < 0x80) {
            out += char(u);
        } else if (pair) {
            out += QStringView(text).mid(i, 2).toUtf8();
            ++i;
        } else {
            out += QStringView(text).mid(i, 1).toUtf8();
        }
    }
    out += '"';
}
