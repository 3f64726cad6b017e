// SPDX-License-Identifier: GPL-3.0-or-later
// A second launch hands its paths to the running one over the local socket.
#include "app/SingleInstance.h"
#include "platform/FileUrl.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSignalSpy>
#include <QUuid>
#include <future>
#include <gtest/gtest.h>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{

TEST(SingleInstanceTest, SecondLaunchHandsItsPathsToTheRunningOne)
{
    const QString name = SingleInstance::serverName(QStringLiteral("nomira-test-") +
                                                    QUuid::createUuid().toString(QUuid::Id128));
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    SingleInstance second(name);
    EXPECT_FALSE(second.listen()); // the name is taken while the first one runs

    QSignalSpy received(&running, &SingleInstance::pathsReceived);
    const QStringList paths{QStringLiteral("/tmp/Ảnh 1.jpg"), QStringLiteral("/tmp/folder"),
                            QStringLiteral("/tmp/b.txt"), NativePath::decode("/tmp/caf\xe9.txt")};
    // The sender blocks until answered, as the second process does; the running one
    // answers from its event loop.
    auto sent = std::async(std::launch::async, [&] { return SingleInstance::sendToRunning(name, paths); });
    ASSERT_TRUE(received.wait(5000));
    EXPECT_TRUE(sent.get());
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toStringList(), paths);
}

#if defined(Q_OS_LINUX)
// Connects to the abstract address as another user (a forked child that drops to
// "nobody") and sends a well-formed request. Answers the child's exit status: 0 when
// it reached the server.
int sendAsOtherUser(const QByteArray& address, const QByteArray& request)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        addr.sun_path[0] = '\0';
        std::memcpy(addr.sun_path + 1, address.constData(), static_cast<size_t>(address.size()));
        const auto exact = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + address.size());
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), exact) != 0 &&
            connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
            _exit(1);
        (void)!send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstanceTest, PathsFromAnotherUserAreRefused)
{
    if (getuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const QString name = SingleInstance::serverName(QStringLiteral("nomira-test-") +
                                                    QUuid::createUuid().toString(QUuid::Id128));
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::pathsReceived);

    const QStringList foreign{QStringLiteral("/etc/passwd")};
    ASSERT_EQ(sendAsOtherUser(running.fullServerName().toUtf8(), SingleInstance::request(foreign)), 0);
    // A hand-over of our own after it: once that one arrives, the foreign one was dealt with.
    const QStringList own{QStringLiteral("/tmp/own.txt")};
    auto sent = std::async(std::launch::async, [&] { return SingleInstance::sendToRunning(name, own); });
    ASSERT_TRUE(received.wait(5000));
    EXPECT_TRUE(sent.get());
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toStringList(), own);
}
#endif

TEST(SingleInstanceTest, NoRunningInstanceAnswersFalse)
{
    const QString name = SingleInstance::serverName(QStringLiteral("nomira-test-") +
                                                    QUuid::createUuid().toString(QUuid::Id128));
    EXPECT_FALSE(SingleInstance::sendToRunning(name, {QStringLiteral("/tmp/x")}, 500));
}

TEST(SingleInstanceTest, ArgumentsBecomeAbsolutePaths)
{
    const QStringList paths = SingleInstance::pathsFromArguments(
        {QStringLiteral("file:///tmp/%E1%BA%A2nh%201.jpg"), QStringLiteral("relative.txt"),
         QStringLiteral("sftp://host/home/me/x.jpg"), QStringLiteral("--"), QStringLiteral("/abs/y.png"),
         QStringLiteral("file:///tmp/caf%E9.txt"), NativePath::decode("/abs/Vi\xea\xf2t.txt")});
    // A network address stays as it is, for the window to refuse with a message.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/tmp/Ảnh 1.jpg"),
                                  QDir::current().absoluteFilePath(QStringLiteral("relative.txt")),
                                  QStringLiteral("sftp://host/home/me/x.jpg"), QStringLiteral("/abs/y.png"),
                                  NativePath::decode("/tmp/caf\xe9.txt"),
                                  NativePath::decode("/abs/Vi\xea\xf2t.txt")}));
}

} // namespace
