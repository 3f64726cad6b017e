// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Printf.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <array>
#include <initializer_list>
#include <mutex>
#include <optional>

// The user's language choice.
enum class AppLanguage { system, vi, en };

namespace AppLanguages
{
inline constexpr std::array<AppLanguage, 3> allCases{AppLanguage::system, AppLanguage::vi, AppLanguage::en};
QString rawValue(AppLanguage);
std::optional<AppLanguage> fromRawValue(const QString&);
QString title(AppLanguage); // L("Theo hệ thống"), "Tiếng Việt", "English"
} // namespace AppLanguages

// The interface language: the text table in force and its code. Every user-visible
// text goes through L/LN, keyed by its Vietnamese text. Lookups may come from any
// thread; the choice and the switch belong to the main thread.
class Lang : public QObject
{
    Q_OBJECT
public:
    static Lang& shared();

    QString code() const;   // "vi" or "en"
    QString locale() const; // "vi_VN" for "vi", else "en_US"
    QString translate(const QString& key) const;
    std::optional<QString> table(const QString& key) const;

    AppLanguage choice() const;
    void setChoice(AppLanguage choice); // runs the whole switch, also for the current value

    static QString systemCode();
    // The table of one language from the bundle: empty for "vi", for a missing or
    // unreadable file, or for a file with anything but text keys and values.
    static QHash<QString, QString> loadTable(const QString& code);
    // Sets code and table together under the lock.
    void install(const QString& code, QHash<QString, QString> table);

    // What creation runs: read the stored choice (nothing is written) and install the
    // language in force. Tests call it again to act out the next start.
    void startUp();

signals:
    void changed(); // the choice was assigned; views redraw in a later turn

private:
    Lang();
    void reload(); // decides the code, loads and installs its table, stores "AppleLanguages"
    mutable std::mutex m_lock;
    QHash<QString, QString> m_table;
    QString m_code;
    AppLanguage m_choice = AppLanguage::system;
};

// Marks a text as a lookup key that is looked up later (an option's raw value, a
// problem text), so that the check of the English table finds it. Keys passed to L
// and LN are written as L(QStringLiteral("…")) for the same reason.
#define TR_KEY(text) QStringLiteral(text)

QString L(const QString& key);
QString L(const QString& key, std::initializer_list<FormatArg> args);
QString LN(const QString& key, qint64 count);
