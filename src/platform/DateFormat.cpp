#include "platform/DateFormat.h"

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>

namespace {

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

}  // namespace

struct DateFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

DateFormatter::DateFormatter(const QString& pattern)
    : d(std::make_unique<Impl>())
{
    d->format = makeFormat(pattern);
}

DateFormatter::~DateFormatter() = default;

QString DateFormatter::format(const QDateTime& date) const
{
    if (!d->format || !date.isValid())
        return {};
    icu::UnicodeString out;
    d->format->format(UDate(date.toMSecsSinceEpoch()), out);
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
    return QDateTime::fromMSecsSinceEpoch(qint64(when));
}
