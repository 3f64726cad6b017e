// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include "platform/FileQuery.h"
#include "platform/FileUrl.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif
#if defined(Q_OS_MACOS)
#include <sys/ucred.h>
#endif

namespace
{

// A request is a 4-byte length and the serialized path list; a hand-over of tens of
// thousands of paths fits well below the cap.
constexpr quint32 maxRequestBytes = 64u * 1024u * 1024u;
constexpr char ack = '\x06';

#if defined(Q_OS_LINUX)
constexpr auto socketOptions = QLocalServer::AbstractNamespaceOption;
constexpr auto clientOptions = QLocalSocket::AbstractNamespaceOption;
#else
constexpr auto socketOptions = QLocalServer::UserAccessOption;
constexpr auto clientOptions = QLocalSocket::NoOptions;
#endif

bool peerIsSameUser(QLocalSocket* socket)
{
#if defined(Q_OS_LINUX)
    struct ucred cred {
    };
    socklen_t len = sizeof(cred);
    if (getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(static_cast<int>(socket->socketDescriptor()), &uid, &gid) != 0)
        return false;
    return uid == getuid();
#else
    // Windows: the pipe is created for the current user only (UserAccessOption).
    Q_UNUSED(socket);
    return true;
#endif
}

QString userTag()
{
#if defined(Q_OS_UNIX)
    return QString::number(getuid());
#else
    QString user = qEnvironmentVariable("USERNAME");
    user.remove(QLatin1Char('\\'));
    return user.isEmpty() ? QStringLiteral("user") : user;
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), m_name(name), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(socketOptions);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString& base)
{
    return base + QLatin1Char('-') + userTag();
}

bool SingleInstance::listen()
{
    if (m_server->listen(m_name))
        return true;
#if !defined(Q_OS_LINUX)
    // A file socket left by a crashed instance: nobody answered on it, so take it over.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError && QLocalServer::removeServer(m_name))
        return m_server->listen(m_name);
#endif
    return false;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < 4)
        return;
    QDataStream header(socket->peek(4));
    quint32 size = 0;
    header >> size;
    if (size > maxRequestBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(size) + 4)
        return;
    socket->read(4);
    QDataStream body(socket->read(size));
    QStringList paths;
    body >> paths;
    if (body.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    socket->write(&ack, 1);
    socket->flush();
    socket->disconnectFromServer();
    emit pathsReceived(paths);
}

QString SingleInstance::fullServerName() const
{
    return m_server->fullServerName();
}

QByteArray SingleInstance::request(const QStringList& paths)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << paths;
    }
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint32(payload.size());
    }
    return bytes + payload;
}

bool SingleInstance::sendToRunning(const QString& name, const QStringList& paths, int timeoutMs)
{
    QLocalSocket socket;
    socket.setSocketOptions(clientOptions);
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request(paths));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance answers once it has taken the paths.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == ack;
}

QStringList SingleInstance::pathsFromArguments(const QStringList& arguments)
{
    QStringList paths;
    bool optionsEnded = false;
    for (const QString& arg : arguments) {
        if (arg.isEmpty())
            continue;
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            // The URL's bytes, not toLocalFile(): a name that is not UTF-8 stays itself.
            const std::optional<QString> path = NativePath::localPathOf(QUrl(arg));
            paths << path.value_or(arg);
            continue;
        }
        // Another scheme (sftp://, smb://, mtp://): kept as it stands, so that the window
        // that takes the list can say why it is not added.
        if (QUrl(arg).scheme().size() > 1 && !pathExists(arg)) {
            paths << arg;
            continue;
        }
        // A relative path whose base folder cannot be told names nothing we can find.
        if (const std::optional<QString> path = NativePath::absolute(arg))
            paths << *path;
    }
    return paths;
}
