// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Http.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace Http
{

namespace
{

constexpr int transferTimeoutMs = 15000;

QNetworkAccessManager* manager()
{
    // One manager for the process, owned by the application object so that it goes
    // away with it rather than after it.
    static QPointer<QNetworkAccessManager> shared;
    if (!shared)
        shared = new QNetworkAccessManager(QCoreApplication::instance());
    return shared;
}

// Error codes that stand for an HTTP status the server did send (4xx, 5xx): the
// answer is there, it is the caller's to judge, not a failed transfer.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int code = error;
    return (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError) ||
           (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

} // namespace

bool isSecureOrLocal(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (scheme == u"https")
        return true;
    return scheme == u"http" && (host == u"localhost" || host == u"127.0.0.1");
}

void get(const QUrl& url, QObject* context, Completion done)
{
    if (!isSecureOrLocal(url)) {
        // Answered on a later turn all the same, so that callers see one behaviour.
        QTimer::singleShot(0, context, [done = std::move(done)] {
            Result result;
            result.failure = Failure::insecureAddress;
            done(result);
        });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);

    QNetworkReply* reply = manager()->get(request);
    auto refused = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, refused](const QUrl& target) {
        const QUrl resolved = reply->url().resolved(target);
        if (isSecureOrLocal(resolved)) {
            emit reply->redirectAllowed();
        } else {
            *refused = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, refused, done = std::move(done)] {
        Result result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const auto error = reply->error();
        if (*refused) {
            result.failure = Failure::insecureRedirect;
        } else if (status.isValid() && (error == QNetworkReply::NoError || isStatusError(error))) {
            result.response = Response{status.toInt(), reply->readAll()};
        } else {
            result.failure = Failure::transfer;
            result.errorDescription = reply->errorString();
        }
        done(result);
    });
}

} // namespace Http
