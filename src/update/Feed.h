// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// A newer release than the running one, as the banner shows it. Plain value.
struct UpdateAvailable {
    QString version;
    qint64 build = 0;
    QStringList notes; // chosen for the interface language; may be empty

    friend bool operator==(const UpdateAvailable&, const UpdateAvailable&) = default;
};

// Why a feed document could not be decoded. Kept as data so that the decoder stays
// free of the text lookup; description() words it for the user.
struct FeedError {
    enum class Kind { syntax, structure };
    Kind kind = Kind::syntax;
    qsizetype offset = 0; // syntax: byte offset where reading stopped
    QString path;         // structure: the member at fault, e.g. apps[0].versions[2].build

    QString description() const;
    friend bool operator==(const FeedError&, const FeedError&) = default;
};

// The update feed: the releases of one or more applications, decoded strictly
// (exact member names and JSON types, members we do not know ignored).
struct Feed {
    struct Version {
        QString version; // only shown, never compared
        qint64 build = 0;
        std::optional<QStringList> notes;    // absent and empty differ
        std::optional<QStringList> notes_en; // NOLINT(readability-identifier-naming): the member's name

        friend bool operator==(const Version&, const Version&) = default;
    };
    struct App {
        QString id;
        QList<Version> versions;

        friend bool operator==(const App&, const App&) = default;
    };

    QList<App> apps;

    friend bool operator==(const Feed&, const Feed&) = default;

    // The whole document or nothing: any member of the wrong type anywhere fails it.
    static std::variant<Feed, FeedError> decode(QByteArrayView body);

    enum class Outcome { noInformation, upToDate, newer };
    struct Selection {
        Outcome outcome = Outcome::noInformation;
        std::optional<UpdateAvailable> available; // present for newer only
    };
    // The first entry whose id equals appID exactly; its highest build (the first
    // listed wins a tie); compared signed with the running build; notes picked by
    // the interface language code.
    Selection select(const QString& appID, qint64 currentBuild, const QString& languageCode) const;
};

namespace FeedNumbers
{
// The value of a JSON number literal when it is a whole number within signed 64
// bits, computed from its decimal text so that nothing is lost to a double
// ("9223372036854775807", "12.0" and "1e2" are whole; "12.5" and
// "9223372036854775808" are not). `literal` must follow the JSON number grammar.
std::optional<qint64> exactInteger(QByteArrayView literal);
} // namespace FeedNumbers
