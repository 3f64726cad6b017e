// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QObject;

// One-shot GET requests for the update check: the local cache is never used to
// answer, a transfer that stalls for 15 seconds fails, redirects are followed, and
// nothing is added to the request beyond what the network stack always sends.
namespace Http
{

// An address we are willing to fetch: https on any host, plain http only on this
// machine ("localhost" or "127.0.0.1"), nothing else. Redirects are held to the
// same rule, so a trusted https address can never lead to a plain-text fetch.
bool isSecureOrLocal(const QUrl& url);

struct Response {
    int status = 0;
    QByteArray body;
};

enum class Failure {
    none,
    transfer,         // no connection, time-out, TLS failure, cut off in the middle
    insecureRedirect, // the server sent us to an address isSecureOrLocal refuses
    insecureAddress,  // asked for such an address in the first place: nothing was sent
};

struct Result {
    std::optional<Response> response; // present whenever an HTTP answer arrived, whatever its status
    Failure failure = Failure::none;
    QString errorDescription; // the network stack's own description of a transfer failure
};

using Completion = std::function<void(const Result&)>;

// Starts the request and returns at once; `done` runs once on the thread of
// `context` when the request ends, and never if `context` is destroyed first.
// Main thread only.
void get(const QUrl& url, QObject* context, Completion done);

} // namespace Http
