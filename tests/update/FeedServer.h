// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 that answers GET requests with canned
// responses, one connection per request, and records what it was asked.
class FeedServer : public QObject
{
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        bool drop = false; // close the connection without answering
    };

    FeedServer();
    ~FeedServer() override;

    QUrl url(const QString& target) const;
    void set(const QString& target, Reply reply);
    void remove(const QString& target);

    // While held, requests are parked unanswered; release() answers them all.
    void hold(bool on) { m_hold = on; }
    void release();

    QStringList requests;          // request targets, in arrival order
    QList<QByteArray> rawRequests; // whole request heads
    int count(const QString& target) const { return int(requests.count(target)); }

signals:
    void requestArrived(const QString& target);

private:
    void onReadable(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QString& target);

    QTcpServer m_server;
    QHash<QString, Reply> m_replies;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<std::pair<QTcpSocket*, QString>> m_parked;
    bool m_hold = false;
};

// Ed25519 keys made for one test, and the helpers to sign with them.
struct TestKeys {
    QByteArray publicKey;
    QByteArray secretKey;

    static TestKeys generate();
    QByteArray sign(const QByteArray& message) const; // raw 64 bytes
    QString publicKeyBase64() const { return QString::fromLatin1(publicKey.toBase64()); }
    QByteArray signatureBase64(const QByteArray& message) const { return sign(message).toBase64(); }
};
