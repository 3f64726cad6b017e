// SPDX-License-Identifier: GPL-3.0-or-later
#include "FeedServer.h"

#include <QTcpSocket>
#include <sodium.h>

FeedServer::FeedServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QObject::destroyed, this, [this, socket] {
                m_buffers.remove(socket);
                m_parked.removeIf([socket](const auto& p) { return p.first == socket; });
            });
        }
    });
}

// Connections still open are the listening server's children, deleted after the tables
// below are gone, and each one's departure updates those tables: they go first.
FeedServer::~FeedServer()
{
    qDeleteAll(m_server.findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly));
}

QUrl FeedServer::url(const QString& target) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(target));
}

void FeedServer::set(const QString& target, Reply reply)
{
    m_replies.insert(target, std::move(reply));
}

void FeedServer::remove(const QString& target)
{
    m_replies.remove(target);
}

void FeedServer::release()
{
    const auto parked = std::exchange(m_parked, {});
    for (const auto& [socket, target] : parked)
        answer(socket, target);
}

void FeedServer::onReadable(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = buffer.left(end);
    buffer.clear();
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QString target = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
    requests.append(target);
    rawRequests.append(head);
    emit requestArrived(target);
    if (m_hold)
        m_parked.append({socket, target});
    else
        answer(socket, target);
}

void FeedServer::answer(QTcpSocket* socket, const QString& target)
{
    const Reply reply = m_replies.value(target, Reply{404, "not here", {}, false});
    if (reply.drop) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Canned\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    // 204 and 304 never carry a body, whatever we hold for them.
    const bool bodyless = reply.status == 204 || reply.status == 304;
    if (!bodyless)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (!bodyless)
        out += reply.body;
    socket->write(out);
    socket->disconnectFromHost();
}

TestKeys TestKeys::generate()
{
    if (sodium_init() < 0)
        return {};
    TestKeys keys;
    keys.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    keys.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(keys.publicKey.data()),
                        reinterpret_cast<unsigned char*>(keys.secretKey.data()));
    return keys;
}

QByteArray TestKeys::sign(const QByteArray& message) const
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}
