// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/VideoMetadata.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{

// Runs parseRecordingDate over a table of texts and compares each result with a UTC moment, or
// with nullopt where the text must be refused, under a time zone pinned for the test.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

TEST(VideoMetadata, RecordingDatesInTheFormsLibavformatWrites)
{
    // Kept apart from the value, since qgetenv returns an empty array both for an unset TZ and for
    // an empty one.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "Asia/Ho_Chi_Minh"); // UTC+7, no summer time
    tzset();
    struct Case {
        const char* text;
        std::optional<QDateTime> expected;
    };
    // Offsets are subtracted to reach UTC: 23:50:30 on the 13th at -0330 becomes 03:20:30 on the
    // 14th, and the zoneless 10:20:30 loses the pinned seven hours.
    const Case cases[] = {
        {"2024-07-14T03:20:30.000000Z", utc(2024, 7, 14, 3, 20, 30)},
        {"2024-07-14T03:20:30.25Z", utc(2024, 7, 14, 3, 20, 30, 250)},
        {"2024-07-14T05:20:30+0200", utc(2024, 7, 14, 3, 20, 30)},
        {"2024-07-14T05:20:30+02:00", utc(2024, 7, 14, 3, 20, 30)},
        {"2024-07-13T23:50:30-0330", utc(2024, 7, 14, 3, 20, 30)},
        {"2024-07-14 10:20:30", utc(2024, 7, 14, 3, 20, 30)}, // no zone: local time
        {"1970-01-01T00:00:00.000000Z", std::nullopt},        // a clock never set
        {"1904-01-01T00:00:00Z", std::nullopt},
        {"0000-00-00T00:00:00Z", std::nullopt},
        {"2024-13-14T03:20:30Z", std::nullopt},
        {"2024-02-30 03:20:30", std::nullopt},
        {"2024-07-14T24:00:00Z", std::nullopt},
        {"2024-07-14", std::nullopt},
        {"2024-07-14T03:20:30Zjunk", std::nullopt},
        {"2024-07-14T03:20:30+2", std::nullopt},
        {"2024-07-14T03:20:30.Z", std::nullopt},
        {"Sun Jul 14 10:20:30 2024", std::nullopt},
        {"", std::nullopt},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the zone is still restored below.
    for (const Case& c : cases)
        EXPECT_EQ(parseRecordingDate(c.text), c.expected) << c.text;
    if (hadZone)
        qputenv("TZ", savedZone);
    else
        qunsetenv("TZ");
    tzset();
}
