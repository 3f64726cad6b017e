// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

// Dates written and read with UTS #35 patterns ("yyyy-MM-dd HH.mm.ss"), always in the
// fixed "en_US_POSIX" locale and the computer's current time zone, so that a name
// never changes with the user's regional settings.
//
// A DateFormatter is made once and reused for many dates (building one costs far more
// than formatting with it). It is not thread-safe: one per thread.
class DateFormatter
{
public:
    // Patterns made only of numeric fields (y, M, d, H, m, s, S) and literal text are
    // written without ICU's general machinery, with the same result; `icuOnly` turns
    // that off (for checking one against the other).
    enum class Mode { fastest, icuOnly };
    explicit DateFormatter(const QString& pattern, Mode mode = Mode::fastest);
    ~DateFormatter();
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    // The date in the pattern; an invalid date gives the empty text.
    QString format(const QDateTime& date) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The same, the other way round and strict: the whole text must match the pattern
// ("2024:03:15 10:20:30" with "yyyy:MM:dd HH:mm:ss"), with no field out of range and
// nothing left over. Anything else answers nullopt. Safe to call from any thread.
// `icuOnly` reads every text through ICU's parser (for checking one against the
// other).
std::optional<QDateTime> parseDateStrict(const QString& text, const QString& pattern,
                                         DateFormatter::Mode mode = DateFormatter::Mode::fastest);

// One-off formatting, for callers that format a single date.
QString formatDate(const QDateTime& date, const QString& pattern);
