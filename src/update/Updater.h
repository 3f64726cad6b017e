// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "update/Feed.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <optional>

class QTimer;

// The update checker: reads who we are and where the signed feed lives from the
// bundle's Info dictionary, checks once when the window first appears and then every
// six hours, and on demand; publishes the newer release it found (`available`) and
// the outcome of a manual check (`message`). Main thread only. Every assignment of a
// published field is announced, also one that keeps the value.
class UpdateChecker : public QObject
{
    Q_OBJECT
public:
    using Available = UpdateAvailable;
    using UrlOpener = std::function<void(const QUrl&)>;

    // The instance for the process, built from the bundle's Info dictionary.
    static UpdateChecker& shared();

    // A checker with its own copy of an Info dictionary (the shared one uses the
    // bundle's; tests pass their own).
    explicit UpdateChecker(QVariantMap info, QObject* parent = nullptr);
    ~UpdateChecker() override;

    const std::optional<Available>& available() const { return m_available; }
    const std::optional<QString>& message() const { return m_message; }
    // The alert clears the message when it is dismissed.
    void setMessage(std::optional<QString> message);
    const QVariantMap& info() const { return m_info; }

    // Derived from the Info dictionary on every use.
    QString appName() const;
    QString appID() const;
    QString currentVersion() const;
    qint64 currentBuild() const;
    std::optional<QUrl> feedURL() const;
    std::optional<QUrl> downloadPageURL() const;

    // Starts the periodic checks once per process: the first at once, each next one
    // a period after the previous one finished. Without a feed address it does
    // nothing, and a later call looks again.
    void start();
    bool isStarted() const { return m_loop != nullptr; }

    // One complete check; returns at once, the outcome arrives in the published
    // fields. Only a manual check sets `message`.
    void check(bool manual);

    // Opens the download page through the installed opener; nothing without a page
    // or without an opener.
    void openDownloadPage();

    // Seams for tests and for the application: the time between periodic checks,
    // and what opens a web page. The application installs the desktop's browser, so
    // that this layer needs no Qt Gui.
    void setPeriod(std::chrono::milliseconds period) { m_period = period; }
    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }

    static constexpr std::chrono::milliseconds defaultPeriod = std::chrono::hours(6);

    // The strict build-number rule: an optional sign and ASCII digits, nothing
    // else, within signed 64 bits; anything else is 0.
    static qint64 parseBuild(const QString& text);
    // Whether `data` carries a valid detached signature from the bundle's key,
    // fetched beside `feedURL`. Exposed for tests; the check is its only caller.
    enum class Trust { trusted, untrusted, transferFailed };
    using TrustCompletion = std::function<void(Trust, const QString& errorDescription)>;
    void isTrusted(const QByteArray& data, const QUrl& feedURL, const TrustCompletion& done);

signals:
    void availableChanged();
    void messageChanged();
    // Emitted when a check begins and when it has written its outcome.
    void checkStarted(bool manual);
    void checkFinished(bool manual);

private:
    void setAvailable(std::optional<Available> available);
    void runCheck(bool manual, const std::function<void()>& finished);
    void onFeed(bool manual, const QUrl& feedURL, const QByteArray& body,
                const std::function<void()>& finished);
    void fail(bool manual, const QString& description);
    std::optional<QByteArray> publicKey() const;
    QString text(const QString& key) const;

    std::optional<Available> m_available;
    std::optional<QString> m_message;
    QVariantMap m_info;
    QTimer* m_loop = nullptr;
    std::chrono::milliseconds m_period = defaultPeriod;
    UrlOpener m_opener;
};
