// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivateFile.h"
#include "platform/FileQuery.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>

namespace
{

TEST(PrivateFileTest, ReadsOnlyThisUsersPrivateRegularFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("log.json"));
    TestSupport::writeFile(file, "{}");
    const QByteArray native = QFile::encodeName(file);
    ASSERT_EQ(::chmod(native.constData(), 0600), 0);

    PrivateFile::Read read = PrivateFile::read(file, 100);
    ASSERT_TRUE(read.bytes);
    EXPECT_EQ(*read.bytes, QByteArray("{}"));
    EXPECT_EQ(PrivateFile::read(file, 1).refusal, PrivateFile::Refusal::tooBig);

    ASSERT_EQ(::chmod(native.constData(), 0644), 0);
    EXPECT_EQ(PrivateFile::read(file, 100).refusal, PrivateFile::Refusal::notPrivate);
    // A file system that keeps no modes shows the mount's mode on every file.
    setStoresFileModesForTesting(false);
    EXPECT_TRUE(PrivateFile::read(file, 100).bytes);
    setStoresFileModesForTesting(std::nullopt);

    const QString link = dir.filePath(QStringLiteral("link.json"));
    ASSERT_EQ(::chmod(native.constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_EQ(PrivateFile::read(link, 100).refusal, PrivateFile::Refusal::notRegular);

    const QString fifo = dir.filePath(QStringLiteral("fifo.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(PrivateFile::read(fifo, 100).refusal, PrivateFile::Refusal::notRegular) << "and no hang";

    EXPECT_EQ(PrivateFile::read(dir.filePath(QStringLiteral("none")), 100).refusal,
              PrivateFile::Refusal::unreadable);
}

TEST(PrivateFileTest, CleanAbsolutePaths)
{
    struct Case {
        QString path;
        bool clean;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("/home/u/a.txt"), true},
        {QStringLiteral("/"), false},
        {QStringLiteral("home/u/a.txt"), false},
        {QStringLiteral("/home/../etc/passwd"), false},
        {QStringLiteral("/home/./u"), false},
        {QStringLiteral("/home//u"), false},
        {QStringLiteral("/home/u/"), false},
        {QStringLiteral("/home/u") + QChar(0) + QStringLiteral("x"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrivateFile::isCleanAbsolute(c.path), c.clean) << c.path.toStdString();
}

} // namespace
#endif
