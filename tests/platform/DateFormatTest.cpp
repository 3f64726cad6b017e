// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DateFormat.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>
#include <unicode/timezone.h>

using namespace Qt::StringLiterals;

namespace
{

// Local time of a fixed zone without daylight saving (UTC+7), whatever the machine's
// own zone is.
class DateFormat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("TZ", "Asia/Ho_Chi_Minh");
        tzset();
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Ho_Chi_Minh"));
    }
    const QDateTime instant = QDateTime(QDate(2024, 3, 5), QTime(1, 2, 3, 456), Qt::UTC); // 08:02:03 local
};

TEST_F(DateFormat, PatternsInTheFixedLocaleAndCurrentZone)
{
    struct Row {
        QString pattern, out;
    } rows[] = {
        {u"yyyy-MM-dd HH.mm.ss"_s, u"2024-03-05 08.02.03"_s},
        {u"EEEE d MMMM yy, h:mm a"_s, u"Tuesday 5 March 24, 8:02 AM"_s},
        {u"yyyyMMdd_HHmmssSSS"_s, u"20240305_080203456"_s},
        {u"'Ngày' dd/MM"_s, u"Ngày 05/03"_s},
        {u"  "_s, u"  "_s},
        {u"ZZZZZ"_s, u"+07:00"_s},
    };
    for (const Row& row : rows) {
        DateFormatter formatter(row.pattern);
        EXPECT_EQ(formatter.format(instant), row.out) << row.pattern.toStdString();
        EXPECT_EQ(formatter.format(instant.addDays(1)).isEmpty(), row.out.isEmpty()); // reusable
    }
    EXPECT_EQ(formatDate(instant.toOffsetFromUtc(-3600 * 5), u"HH:mm"_s), u"08:02"_s);
    EXPECT_EQ(DateFormatter(u"yyyy"_s).format(QDateTime()), QString());
}

TEST_F(DateFormat, NumericShortcutWritesWhatIcuWrites)
{
    // Numeric patterns skip ICU's general formatter; the text must not change, in a
    // zone with daylight saving and around its switches too.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    const QString patterns[] = {u"yyyy-MM-dd HH.mm.ss"_s,
                                u"y M d H m s S"_s,
                                u"yy yyy yyyyy SS SSS"_s,
                                u"'at' HH:mm ''quoted'' 'it''s'"_s,
                                u"yyyyMMdd_HHmmss"_s,
                                u"ngày dd/MM"_s,
                                u"MMM d"_s,
                                u"h:mm a"_s};
    const qint64 starts[] = {
        QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch(),  // spring forward
        QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch(), // fall back
        QDateTime(QDate(1969, 12, 31), QTime(23, 0), Qt::UTC).toMSecsSinceEpoch(), // before the epoch
        QDateTime(QDate(2000, 2, 28), QTime(22, 0), Qt::UTC).toMSecsSinceEpoch(),  // a leap day
        QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(1500, 6, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(), // Julian: ICU's own
    };
    for (const QString& pattern : patterns) {
        DateFormatter fast(pattern);
        DateFormatter reference(pattern, DateFormatter::Mode::icuOnly);
        for (qint64 start : starts)
            for (qint64 step = 0; step < 200; ++step) {
                const QDateTime when =
                    QDateTime::fromMSecsSinceEpoch(start + step * 1234567 + step % 7, Qt::UTC);
                ASSERT_EQ(fast.format(when), reference.format(when))
                    << pattern.toStdString() << " at " << when.toString(Qt::ISODateWithMs).toStdString();
            }
    }
}

TEST_F(DateFormat, StrictParsing)
{
    const QString exif = u"yyyy:MM:dd HH:mm:ss"_s;
    const auto parsed = parseDateStrict(u"2024:03:05 08:02:03"_s, exif);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->toMSecsSinceEpoch(), instant.toMSecsSinceEpoch() - 456);

    for (const QString& bad : {u"2024:02:30 10:00:00"_s, u"2024:13:01 10:00:00"_s, u"2024:03:05 25:00:00"_s,
                               u"2024:03:05 08:02:03 extra"_s, u"2024-03-05 08:02:03"_s,
                               u"    :  :     :  :  "_s, u"0000:00:00 00:00:00"_s, QString()})
        EXPECT_FALSE(parseDateStrict(bad, exif).has_value()) << bad.toStdString();
    EXPECT_FALSE(parseDateStrict(u"2024"_s, u"'unclosed"_s).has_value());
}

// Texts of exactly a pattern's shape are read without ICU's field parser, and the
// calendar still decides: every answer is ICU's own, in a zone with daylight saving
// (a wall time that never happened, one that happened twice), at the edges of the
// ranges, before the Gregorian calendar, and for texts ICU alone reads.
TEST(DateParsing, FixedWidthTextsGetICUsAnswers)
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    // Patterns that no other test has used: parsers are kept per thread and pattern.
    for (const QString& pattern :
         {u"yyyy|MM|dd HH|mm|ss"_s, u"dd.MM.yyyy 'um' HH.mm"_s, u"yyyyMMddHHmmss"_s}) {
        const QString sample = u"2021:07:04 18:30:05"_s;
        const QStringList texts = {
            sample,
            u"2021:03:28 02:30:00"_s, // skipped by the clocks
            u"2021:10:31 02:30:00"_s, // twice on the clocks
            u"2024:02:29 12:00:00"_s,
            u"2023:02:29 12:00:00"_s,
            u"2021:07:04 24:00:00"_s,
            u"2021:07:04 23:59:60"_s,
            u"2021:07:04 23:60:00"_s,
            u"2021:00:04 10:00:00"_s,
            u"2021:07:00 10:00:00"_s,
            u"2021:07:32 10:00:00"_s,
            u"0000:00:00 00:00:00"_s,
            u"0000:01:01 00:00:00"_s,
            u"0001:01:01 00:00:00"_s,
            u"1582:10:10 12:00:00"_s, // in the days the Gregorian reform left out
            u"1582:10:15 12:00:00"_s,
            u"1900:01:01 00:00:00"_s,
            u"9999:12:31 23:59:59"_s,
            u"2021:7:4 18:30:05"_s,
            u" 2021:07:04 18:30:05"_s,
            u"2021:07:04 18:30:05 "_s,
            u"２０２１:07:04 18:30:05"_s,
            u"2021:07:04 18:30:0"_s,
            u"2021:07:04"_s,
        };
        for (const QString& exifText : texts) {
            // The same fields in this pattern's shape.
            QString text = pattern;
            const QStringList parts = QString(exifText).replace(u' ', u':').split(u':');
            if (parts.size() != 6) {
                text = exifText;
            } else {
                for (const auto& [field, value] : {std::pair{u"yyyy"_s, parts[0]},
                                                   {u"MM"_s, parts[1]},
                                                   {u"dd"_s, parts[2]},
                                                   {u"HH"_s, parts[3]},
                                                   {u"mm"_s, parts[4]},
                                                   {u"ss"_s, parts[5]}})
                    text.replace(field, value);
                text.remove(u'\'');
            }
            EXPECT_EQ(parseDateStrict(text, pattern),
                      parseDateStrict(text, pattern, DateFormatter::Mode::icuOnly))
                << pattern.toStdString() << ": " << text.toStdString();
        }
        EXPECT_TRUE(parseDateStrict(QString(pattern)
                                        .replace(u"yyyy"_s, u"2021"_s)
                                        .replace(u"MM"_s, u"07"_s)
                                        .replace(u"dd"_s, u"04"_s)
                                        .replace(u"HH"_s, u"18"_s)
                                        .replace(u"mm"_s, u"30"_s)
                                        .replace(u"ss"_s, u"05"_s)
                                        .remove(u'\''),
                                    pattern))
            << pattern.toStdString();
    }
    qputenv("TZ", zone);
    tzset();
}

TEST_F(DateFormat, ParsingFromManyThreads)
{
    // The collection parses dates on worker threads.
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                good += parseDateStrict(u"2024:03:05 08:02:03"_s, u"yyyy:MM:dd HH:mm:ss"_s).has_value();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), 800);
}

} // namespace
