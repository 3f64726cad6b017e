// A second launch hands its paths to the running one over the local socket.
#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSignalSpy>
#include <QUuid>
#include <future>
#include <gtest/gtest.h>

namespace {

TEST(SingleInstanceTest, SecondLaunchHandsItsPathsToTheRunningOne)
{
    const QString name = SingleInstance::serverName(QStringLiteral("nomira-test-") + QUuid::createUuid().toString(QUuid::Id128));
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    SingleInstance second(name);
    EXPECT_FALSE(second.listen());  // the name is taken while the first one runs

    QSignalSpy received(&running, &SingleInstance::pathsReceived);
    const QStringList paths{QStringLiteral("/tmp/Ảnh 1.jpg"), QStringLiteral("/tmp/folder"), QStringLiteral("/tmp/b.txt")};
    // The sender blocks until answered, as the second process does; the running one
    // answers from its event loop.
    auto sent = std::async(std::launch::async, [&] { return SingleInstance::sendToRunning(name, paths); });
    ASSERT_TRUE(received.wait(5000));
    EXPECT_TRUE(sent.get());
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toStringList(), paths);
}

TEST(SingleInstanceTest, NoRunningInstanceAnswersFalse)
{
    const QString name = SingleInstance::serverName(QStringLiteral("nomira-test-") + QUuid::createUuid().toString(QUuid::Id128));
    EXPECT_FALSE(SingleInstance::sendToRunning(name, {QStringLiteral("/tmp/x")}, 500));
}

TEST(SingleInstanceTest, ArgumentsBecomeAbsolutePaths)
{
    const QStringList paths = SingleInstance::pathsFromArguments(
        {QStringLiteral("file:///tmp/%E1%BA%A2nh%201.jpg"), QStringLiteral("relative.txt"),
         QStringLiteral("https://example.org/x.jpg"), QStringLiteral("/abs/y.png")});
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/tmp/Ảnh 1.jpg"), QDir::current().absoluteFilePath(QStringLiteral("relative.txt")),
                                  QStringLiteral("/abs/y.png")}));
}

}  // namespace
