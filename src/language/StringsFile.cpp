// SPDX-License-Identifier: GPL-3.0-or-later
#include "language/StringsFile.h"

#include <QStringDecoder>

namespace
{

std::optional<QString> decode(const QByteArray& bytes)
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype skip = 0;
    const auto starts = [&bytes](const char* bom, qsizetype size) {
        return bytes.size() >= size && std::equal(bom, bom + size, bytes.constData());
    };
    if (starts("\xFF\xFE", 2)) {
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (starts("\xFE\xFF", 2)) {
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    } else if (starts("\xEF\xBB\xBF", 3)) {
        skip = 3;
    }
    const QByteArrayView body = QByteArrayView(bytes).sliced(skip);
    if (encoding != QStringConverter::Utf8 && body.size() % 2 != 0)
        return std::nullopt;
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

class Reader
{
public:
    explicit Reader(const QString& text) : m_text(text), m_size(text.size()) {}

    std::optional<QHash<QString, QString>> read()
    {
        QHash<QString, QString> table;
        if (!skipBlank())
            return std::nullopt;
        const bool braced = peek() == u'{';
        if (braced)
            ++m_pos;
        while (true) {
            if (!skipBlank())
                return std::nullopt;
            if (atEnd())
                return braced ? std::nullopt : std::optional(table);
            if (braced && peek() == u'}') {
                ++m_pos;
                if (!skipBlank() || !atEnd())
                    return std::nullopt;
                return table;
            }
            if (!readEntry(table))
                return std::nullopt;
        }
    }

private:
    bool atEnd() const { return m_pos >= m_size; }
    QChar peek(qsizetype ahead = 0) const { return m_pos + ahead < m_size ? m_text[m_pos + ahead] : QChar(); }

    // Skips white space and comments; false on a comment that never closes.
    bool skipBlank()
    {
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isSpace()) {
                ++m_pos;
            } else if (c == u'/' && peek(1) == u'/') {
                while (!atEnd() && peek() != u'\n' && peek() != u'\r')
                    ++m_pos;
            } else if (c == u'/' && peek(1) == u'*') {
                const qsizetype close = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
                if (close < 0)
                    return false;
                m_pos = close + 2;
            } else {
                return true;
            }
        }
        return true;
    }

    bool readEntry(QHash<QString, QString>& table)
    {
        auto key = readText();
        if (!key || !skipBlank())
            return false;
        if (peek() == u';') {
            // The legacy `"key";` form: the text stands for itself.
            ++m_pos;
            table.insert(*key, *key);
            return true;
        }
        if (peek() != u'=')
            return false;
        ++m_pos;
        if (!skipBlank())
            return false;
        auto value = readText();
        if (!value || !skipBlank())
            return false;
        if (peek() == u';')
            ++m_pos;
        else if (!atEnd())
            return false; // a missing ';' is forgiven only after the last entry
        table.insert(*key, *value);
        return true;
    }

    // A quoted or unquoted text. A list "(...)", dictionary "{...}" or data "<...>"
    // is not a text, and refuses the whole table.
    std::optional<QString> readText()
    {
        if (atEnd())
            return std::nullopt;
        if (peek() == u'"')
            return readQuoted();
        const qsizetype start = m_pos;
        while (!atEnd() && isWordChar(peek()))
            ++m_pos;
        if (m_pos == start)
            return std::nullopt;
        return m_text.sliced(start, m_pos - start);
    }

    static bool isWordChar(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
               u == u'_' || u == u'$' || u == u'+' || u == u'/' || u == u':' || u == u'.' || u == u'-';
    }

    static int hexValue(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }

    std::optional<QString> readQuoted()
    {
        ++m_pos; // the opening quote
        QString out;
        while (true) {
            // Copy the plain run up to the next quote or backslash in one go.
            qsizetype run = m_pos;
            while (run < m_size && m_text[run] != u'"' && m_text[run] != u'\\')
                ++run;
            out += QStringView(m_text).sliced(m_pos, run - m_pos);
            m_pos = run;
            if (atEnd())
                return std::nullopt; // the text never closes
            if (peek() == u'"') {
                ++m_pos;
                return out;
            }
            ++m_pos; // the backslash
            if (atEnd())
                return std::nullopt;
            readEscape(out);
        }
    }

    void readEscape(QString& out)
    {
        const QChar c = peek();
        ++m_pos;
        switch (c.unicode()) {
        case u'n':
            out += u'\n';
            return;
        case u't':
            out += u'\t';
            return;
        case u'r':
            out += u'\r';
            return;
        case u'a':
            out += QChar(7);
            return;
        case u'b':
            out += QChar(8);
            return;
        case u'f':
            out += QChar(12);
            return;
        case u'v':
            out += QChar(11);
            return;
        case u'U':
        case u'u': {
            char16_t unit = 0;
            int digits = 0;
            while (digits < 4 && !atEnd() && hexValue(peek()) >= 0) {
                unit = char16_t(unit * 16 + hexValue(peek()));
                ++m_pos;
                ++digits;
            }
            out += digits > 0 ? QChar(unit) : c;
            return;
        }
        default:
            break;
        }
        if (c >= u'0' && c <= u'7') {
            int value = c.unicode() - u'0';
            for (int digits = 1; digits < 3 && !atEnd() && peek() >= u'0' && peek() <= u'7'; ++digits) {
                value = value * 8 + (peek().unicode() - u'0');
                ++m_pos;
            }
            out += QChar(char16_t(value));
            return;
        }
        out += c; // \" \\ \' and any other character stand for themselves
    }

    const QString& m_text;
    const qsizetype m_size;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<QHash<QString, QString>> parseStringsFile(const QByteArray& bytes)
{
    const auto text = decode(bytes);
    if (!text)
        return std::nullopt;
    return Reader(*text).read();
}
