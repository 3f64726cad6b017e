// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/Updater.h"

#include "language/Lang.h"
#include "platform/Bundle.h"
#include "platform/Http.h"
#include "platform/Signature.h"
#include "platform/Text.h"

#include <QStringDecoder>
#include <QTimer>

namespace
{

const QString kNameKey = QStringLiteral("CFBundleName");
const QString kVersionKey = QStringLiteral("CFBundleShortVersionString");
const QString kBuildKey = QStringLiteral("CFBundleVersion");
const QString kFeedKey = QStringLiteral("OlvoUpdateFeedURL");
const QString kPublicKeyKey = QStringLiteral("OlvoUpdatePublicKey");

// The signature lives beside the feed: the last path component with ".sig" added
// (feed.json -> feed.json.sig), query kept. Absent when there is no component.
std::optional<QUrl> signatureURL(const QUrl& feed)
{
    QString path = feed.path(QUrl::FullyEncoded);
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/')
        --end;
    if (end == 0)
        return std::nullopt;
    path.insert(end, QStringLiteral(".sig"));
    QUrl url = feed;
    url.setPath(path, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// What a failed request says in "Không kiểm tra được cập nhật: %@".
QString failureDescription(const Http::Result& result)
{
    switch (result.failure) {
    case Http::Failure::insecureRedirect:
        return L(QStringLiteral("Máy chủ chuyển hướng sang một địa chỉ không an toàn."));
    case Http::Failure::insecureAddress:
        return L(QStringLiteral("Chưa cấu hình địa chỉ kiểm tra cập nhật."));
    case Http::Failure::none:
    case Http::Failure::transfer:
        break;
    }
    return result.errorDescription;
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

UpdateChecker& UpdateChecker::shared()
{
    // Never released while the process runs.
    static UpdateChecker* instance = new UpdateChecker(Bundle::infoDictionary());
    return *instance;
}

UpdateChecker::UpdateChecker(QVariantMap info, QObject* parent) : QObject(parent), m_info(std::move(info)) {}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    emit messageChanged();
}

void UpdateChecker::setAvailable(std::optional<Available> available)
{
    m_available = std::move(available);
    emit availableChanged();
}

QString UpdateChecker::text(const QString& key) const
{
    const QVariant value = m_info.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString UpdateChecker::appName() const
{
    const QVariant value = m_info.value(kNameKey);
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("Olvo");
}

QString UpdateChecker::appID() const
{
    return Text::lowercased(appName());
}

QString UpdateChecker::currentVersion() const
{
    const QVariant value = m_info.value(kVersionKey);
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("0");
}

qint64 UpdateChecker::currentBuild() const
{
    return parseBuild(text(kBuildKey));
}

qint64 UpdateChecker::parseBuild(const QString& text)
{
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
        negative = text[pos++] == u'-';
    if (pos == text.size())
        return 0;
    // Accumulated on the negative side, which holds one more value.
    qint64 value = 0;
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c - u'0';
        if (value < (min + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (!negative && value == min)
        return 0;
    return negative ? value : -value;
}

std::optional<QUrl> UpdateChecker::feedURL() const
{
    const QString written = text(kFeedKey);
    if (written.isEmpty())
        return std::nullopt;
    const QUrl url(written, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    if (!Http::isSecureOrLocal(url))
        return std::nullopt;
    return url;
}

std::optional<QUrl> UpdateChecker::downloadPageURL() const
{
    const auto feed = feedURL();
    if (!feed)
        return std::nullopt;
    // The feed's folder: its path up to and including the last "/" before the
    // document's name.
    QString folder = feed->path(QUrl::FullyEncoded);
    qsizetype end = folder.size();
    while (end > 0 && folder.at(end - 1) == u'/')
        --end;
    folder.truncate(folder.lastIndexOf(u'/', end - 1) + 1);
    if (folder.isEmpty())
        folder = QStringLiteral("/");

    const QString id = appID();
    QUrl page = *feed;
    page.setPath(folder + QStringLiteral("apps/") + QString::fromLatin1(QUrl::toPercentEncoding(id)) + u'/',
                 QUrl::TolerantMode);
    const QString installed = id + u':' + currentVersion();
    page.setQuery(QStringLiteral("installed=") + QString::fromLatin1(QUrl::toPercentEncoding(installed, ":")),
                  QUrl::TolerantMode);
    page.setFragment(QString());
    if (!page.isValid())
        return std::nullopt;
    return page;
}

void UpdateChecker::start()
{
    if (m_loop || !feedURL())
        return;
    // A single-shot timer re-armed at the end of each check, so that the period runs
    // from the end of one check to the start of the next. Owned by this object: the
    // schedule holds nothing alive.
    m_loop = new QTimer(this);
    m_loop->setSingleShot(true);
    connect(m_loop, &QTimer::timeout, this, [this] { runCheck(false, [this] { m_loop->start(m_period); }); });
    m_loop->start(0);
}

void UpdateChecker::check(bool manual)
{
    runCheck(manual, {});
}

void UpdateChecker::openDownloadPage()
{
    const auto page = downloadPageURL();
    if (!page)
        return;
    if (m_opener)
        m_opener(*page);
}

void UpdateChecker::fail(bool manual, const QString& description)
{
    if (manual)
        setMessage(L(QStringLiteral("Không kiểm tra được cập nhật: %@"), {description}));
}

void UpdateChecker::runCheck(bool manual, const std::function<void()>& finished)
{
    emit checkStarted(manual);
    auto end = [this, manual, finished] {
        emit checkFinished(manual);
        if (finished)
            finished();
    };
    const auto feed = feedURL();
    if (!feed) {
        if (manual)
            setMessage(L(QStringLiteral("Chưa cấu hình địa chỉ kiểm tra cập nhật.")));
        end();
        return;
    }
    Http::get(*feed, this, [this, manual, url = *feed, end](const Http::Result& result) {
        if (!result.response) {
            fail(manual, failureDescription(result));
            end();
        } else if (result.response->status != 200) {
            fail(manual,
                 L(QStringLiteral("Máy chủ trả lời không hợp lệ (mã %d)."), {result.response->status}));
            end();
        } else {
            onFeed(manual, url, result.response->body, end);
        }
    });
}

void UpdateChecker::onFeed(bool manual, const QUrl& feedURL, const QByteArray& body,
                           const std::function<void()>& finished)
{
    isTrusted(body, feedURL, [this, manual, body, finished](Trust trust, const QString& error) {
        if (trust == Trust::transferFailed) {
            fail(manual, error);
            finished();
            return;
        }
        if (trust == Trust::untrusted) {
            // Nothing from an unsigned feed is believed, not even an earlier banner.
            setAvailable(std::nullopt);
            if (manual)
                setMessage(L(QStringLiteral("Thông tin cập nhật không có chữ ký hợp lệ nên bị bỏ qua.")));
            finished();
            return;
        }
        const auto decoded = Feed::decode(body);
        if (const auto* error = std::get_if<FeedError>(&decoded)) {
            fail(manual, error->description());
            finished();
            return;
        }
        const auto selection = std::get<Feed>(decoded).select(appID(), currentBuild(), Lang::shared().code());
        switch (selection.outcome) {
        case Feed::Outcome::noInformation:
            if (manual)
                setMessage(L(QStringLiteral("Không tìm thấy thông tin phiên bản.")));
            break;
        case Feed::Outcome::newer:
            setAvailable(selection.available);
            break;
        case Feed::Outcome::upToDate:
            setAvailable(std::nullopt);
            if (manual)
                setMessage(L(QStringLiteral("Bạn đang dùng bản mới nhất (%@)."), {currentVersion()}));
            break;
        }
        finished();
    });
}

std::optional<QByteArray> UpdateChecker::publicKey() const
{
    const QVariant value = m_info.value(kPublicKeyKey);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    auto key = Signature::decodeBase64(value.toString());
    if (!key || key->size() != Signature::publicKeyBytes)
        return std::nullopt;
    return key;
}

void UpdateChecker::isTrusted(const QByteArray& data, const QUrl& feedURL, const TrustCompletion& done)
{
    // Without a usable key the signature is never even fetched.
    const auto key = publicKey();
    const auto address = key ? signatureURL(feedURL) : std::nullopt;
    if (!address) {
        done(Trust::untrusted, {});
        return;
    }
    Http::get(*address, this, [data, key = *key, done](const Http::Result& result) {
        if (!result.response) {
            done(Trust::transferFailed, failureDescription(result));
            return;
        }
        if (result.response->status != 200) {
            done(Trust::untrusted, {});
            return;
        }
        const auto text = strictUtf8(result.response->body);
        const auto signature = text ? Signature::decodeBase64(*text) : std::nullopt;
        const bool valid = signature && Signature::verify(data, *signature, key);
        done(valid ? Trust::trusted : Trust::untrusted, {});
    });
}
