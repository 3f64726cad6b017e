// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DateFormat.h"

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <vector>

namespace
{

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// A formatter in the fixed locale and the current time zone; null when ICU refuses
// the pattern.
std::unique_ptr<icu::SimpleDateFormat> makeFormat(const QString& pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        return nullptr;
    format->adoptTimeZone(icu::TimeZone::createDefault());
    return format;
}

// One piece of a numeric pattern: a field (letter and width) or literal text.
struct Piece {
    char16_t field = 0; // 0: literal
    int width = 0;
    QString literal;
};

// The pieces of a pattern, when every field is one that can be written from the
// calendar fields alone; nullopt for anything else (names of months or days, eras,
// zones, 12-hour clocks...), which ICU writes.
std::optional<std::vector<Piece>> numericPieces(const QString& pattern)
{
    std::vector<Piece> pieces;
    auto literal = [&](QChar c) {
        if (pieces.empty() || pieces.back().field != 0)
            pieces.push_back({});
        pieces.back().literal += c;
    };
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = pattern[i].unicode();
        if (c == u'\'') {
            if (i + 1 < n && pattern[i + 1] == u'\'') { // '' is one quote
                literal(u'\'');
                i += 2;
                continue;
            }
            // Quoted text up to the closing quote, where '' again means one quote.
            ++i;
            for (;;) {
                if (i >= n)
                    return std::nullopt; // unclosed: let ICU decide what that means
                if (pattern[i] == u'\'') {
                    if (i + 1 < n && pattern[i + 1] == u'\'') {
                        literal(u'\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal(pattern[i++]);
            }
            continue;
        }
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            qsizetype run = i;
            while (run < n && pattern[run] == c)
                ++run;
            const int width = int(run - i);
            const bool numeric =
                (c == u'y' && width <= 9) ||
                ((c == u'M' || c == u'd' || c == u'H' || c == u'm' || c == u's') && width <= 2) ||
                (c == u'S' && width <= 3);
            if (!numeric)
                return std::nullopt;
            pieces.push_back({c, width, {}});
            i = run;
            continue;
        }
        literal(pattern[i++]);
    }
    return pieces;
}

void appendNumber(QString& out, qint64 value, int width)
{
    char digits[24];
    int length = 0;
    do {
        digits[length++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int pad = width - length; pad > 0; --pad)
        out += u'0';
    while (length > 0)
        out += QLatin1Char(digits[--length]);
}

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's algorithm).
void civilFromDays(qint64 days, qint64& year, int& month, int& day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

struct DateFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> format;
    std::optional<std::vector<Piece>> pieces;

    // The numeric pattern written from the local calendar fields. ICU's calendar is
    // Julian before 1582, so only years well inside the Gregorian era are taken here.
    std::optional<QString> formatNumeric(qint64 msecs) const
    {
        UErrorCode status = U_ZERO_ERROR;
        int32_t raw = 0, dst = 0;
        format->getTimeZone().getOffset(UDate(msecs), false, raw, dst, status);
        if (U_FAILURE(status))
            return std::nullopt;
        const qint64 local = msecs + raw + dst;
        const qint64 days = (local >= 0 ? local : local - 86399999) / 86400000;
        const qint64 inDay = local - days * 86400000;
        qint64 year;
        int month, day;
        civilFromDays(days, year, month, day);
        if (year < 1600 || year > 9999)
            return std::nullopt;

        QString out;
        out.reserve(32);
        for (const Piece& piece : *pieces) {
            switch (piece.field) {
            case 0:
                out += piece.literal;
                break;
            case u'y':
                appendNumber(out, piece.width == 2 ? year % 100 : year, piece.width);
                break;
            case u'M':
                appendNumber(out, month, piece.width);
                break;
            case u'd':
                appendNumber(out, day, piece.width);
                break;
            case u'H':
                appendNumber(out, inDay / 3600000, piece.width);
                break;
            case u'm':
                appendNumber(out, inDay / 60000 % 60, piece.width);
                break;
            case u's':
                appendNumber(out, inDay / 1000 % 60, piece.width);
                break;
            case u'S': {
                qint64 fraction = inDay % 1000;
                for (int w = piece.width; w < 3; ++w)
                    fraction /= 10; // truncated, as ICU does
                appendNumber(out, fraction, piece.width);
                break;
            }
            }
        }
        return out;
    }
};

DateFormatter::DateFormatter(const QString& pattern, Mode mode) : d(std::make_unique<Impl>())
{
    d->format = makeFormat(pattern);
    if (d->format && mode == Mode::fastest)
        d->pieces = numericPieces(pattern);
}

DateFormatter::~DateFormatter() = default;

QString DateFormatter::format(const QDateTime& date) const
{
    if (!d->format || !date.isValid())
        return {};
    const qint64 msecs = date.toMSecsSinceEpoch();
    if (d->pieces) {
        if (std::optional<QString> quick = d->formatNumeric(msecs))
            return *quick;
    }
    icu::UnicodeString out;
    d->format->format(UDate(msecs), out);
    return fromIcu(out);
}

QString formatDate(const QDateTime& date, const QString& pattern)
{
    return DateFormatter(pattern).format(date);
}

std::optional<QDateTime> parseDateStrict(const QString& text, const QString& pattern)
{
    // Exif dates come by the thousand with one pattern: keep the parser per thread.
    thread_local std::map<QString, std::unique_ptr<icu::SimpleDateFormat>> parsers;
    auto it = parsers.find(pattern);
    if (it == parsers.end()) {
        auto format = makeFormat(pattern);
        if (format)
            format->setLenient(false);
        if (parsers.size() > 16)
            parsers.clear();
        it = parsers.emplace(pattern, std::move(format)).first;
    }
    icu::SimpleDateFormat* format = it->second.get();
    if (!format || text.isEmpty())
        return std::nullopt;

    const icu::UnicodeString input = toIcu(text);
    icu::ParsePosition position(0);
    UDate when = format->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(when), Qt::UTC);
}
