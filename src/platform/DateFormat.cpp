// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DateFormat.h"

#include <unicode/calendar.h>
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

namespace
{

// A parser kept per thread and pattern. Patterns of fixed-width numeric fields
// ("yyyy:MM:dd HH:mm:ss") read a text of exactly those widths themselves and leave
// the date to the parser's own calendar, as ICU's parse does after reading the
// fields: the same validation of ranges, the same time zone, the same choice in a
// daylight-saving gap or overlap. ICU's field parsing builds a number parser for
// every field and costs several times more than the rest.
struct Parser {
    std::unique_ptr<icu::SimpleDateFormat> format;
    std::optional<std::vector<Piece>> pieces;
    std::unique_ptr<icu::Calendar> calendar;
};

std::optional<std::vector<Piece>> fixedWidthPieces(const QString& pattern)
{
    std::optional<std::vector<Piece>> pieces = numericPieces(pattern);
    if (!pieces)
        return std::nullopt;
    for (const Piece& piece : *pieces) {
        const bool fixed = piece.field == 0 || (piece.field == u'y' && piece.width == 4) ||
                           (piece.field != u'y' && piece.field != u'S' && piece.width == 2);
        if (!fixed)
            return std::nullopt;
    }
    return pieces;
}

UCalendarDateFields calendarField(char16_t field)
{
    switch (field) {
    case u'y':
        return UCAL_YEAR;
    case u'M':
        return UCAL_MONTH;
    case u'd':
        return UCAL_DATE;
    case u'H':
        return UCAL_HOUR_OF_DAY;
    case u'm':
        return UCAL_MINUTE;
    default:
        return UCAL_SECOND;
    }
}

enum class Quick { notMine, rejected, parsed };

// Reads `text` when it has exactly the pattern's shape: each field its width in ASCII
// digits, each literal as written. Anything else is left to ICU.
Quick parseFixedWidth(const Parser& parser, const QString& text, UDate& when)
{
    parser.calendar->clear();
    qsizetype at = 0;
    for (const Piece& piece : *parser.pieces) {
        if (piece.field == 0) {
            if (QStringView(text).mid(at, piece.literal.size()) != piece.literal)
                return Quick::notMine;
            at += piece.literal.size();
            continue;
        }
        if (text.size() - at < piece.width)
            return Quick::notMine;
        int32_t value = 0;
        for (int i = 0; i < piece.width; ++i) {
            const char16_t c = text[at + i].unicode();
            if (c < u'0' || c > u'9')
                return Quick::notMine;
            value = value * 10 + (c - u'0');
        }
        at += piece.width;
        parser.calendar->set(calendarField(piece.field), piece.field == u'M' ? value - 1 : value);
    }
    if (at != text.size())
        return Quick::notMine;
    UErrorCode status = U_ZERO_ERROR;
    when = parser.calendar->getTime(status);
    return U_FAILURE(status) ? Quick::rejected : Quick::parsed;
}

} // namespace

std::optional<QDateTime> parseDateStrict(const QString& text, const QString& pattern,
                                         DateFormatter::Mode mode)
{
    // Exif dates come by the thousand with one pattern: keep the parser per thread.
    thread_local std::map<std::pair<QString, DateFormatter::Mode>, Parser> parsers;
    auto it = parsers.find({pattern, mode});
    if (it == parsers.end()) {
        Parser parser;
        parser.format = makeFormat(pattern);
        if (parser.format) {
            parser.format->setLenient(false);
            if (mode == DateFormatter::Mode::fastest)
                parser.pieces = fixedWidthPieces(pattern);
            if (parser.pieces)
                parser.calendar.reset(parser.format->getCalendar()->clone());
            if (!parser.calendar)
                parser.pieces.reset();
        }
        if (parsers.size() > 16)
            parsers.clear();
        it = parsers.emplace(std::pair{pattern, mode}, std::move(parser)).first;
    }
    const Parser& parser = it->second;
    if (!parser.format || text.isEmpty())
        return std::nullopt;

    UDate when = 0;
    if (parser.pieces) {
        switch (parseFixedWidth(parser, text, when)) {
        case Quick::parsed:
            return QDateTime::fromMSecsSinceEpoch(qint64(when), Qt::UTC);
        case Quick::rejected:
            return std::nullopt;
        case Quick::notMine:
            break;
        }
    }
    const icu::UnicodeString input = toIcu(text);
    icu::ParsePosition position(0);
    when = parser.format->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(when), Qt::UTC);
}
