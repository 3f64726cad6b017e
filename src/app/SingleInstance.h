// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One running Nomira per user. The first launch listens on a local socket; a later
// launch hands its paths over and exits. On Linux the socket lives in the abstract
// namespace (it vanishes with the process, so a crash leaves nothing stale) and only
// peers of the same user are heard.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket name for this user: the base name with the user id.
    static QString serverName(const QString& base);

    // Hands the paths to a running instance. True when one took them; false when none
    // answers within the time given.
    static bool sendToRunning(const QString& name, const QStringList& paths, int timeoutMs = 3000);

    // Starts listening. False when another instance holds the name.
    bool listen();
    // The name as the socket layer knows it (on Linux, the abstract address).
    QString fullServerName() const;

    // The bytes a launch sends: a 4-byte length, then the serialized path list.
    static QByteArray request(const QStringList& paths);

    // Command-line arguments as absolute paths: file URLs as given by a desktop entry's
    // %U, other arguments relative to the working folder, a first "--" skipped. Other
    // URLs are kept as they stand for the window to refuse with a message; relative
    // paths are left out when the working folder cannot be told. Arguments and paths
    // hold the bytes of names that are not UTF-8 escaped as NativePath does (the
    // hand-over carries such texts whole).
    static QStringList pathsFromArguments(const QStringList& arguments);

signals:
    void pathsReceived(const QStringList& paths);

private:
    void accept();
    void read(QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server;
};
