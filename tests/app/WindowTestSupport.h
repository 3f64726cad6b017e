// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/MainWindow.h"
#include "model/RenameModel.h"
#include "platform/FileUrl.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

// Spins the event loop until the condition holds or five seconds pass.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A window over a model of its own, and a folder of empty files to fill the list.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        model = std::make_unique<RenameModel>();
        window = std::make_unique<MainWindow>(*model);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        model.reset();
    }

    // Names may hold bytes that are not UTF-8, escaped as NativePath does.
    QString makeFile(const QString& name)
    {
        const QString path = dir.path() + u'/' + name;
        const int fd = ::open(NativePath::encode(path).constData(), O_WRONLY | O_CREAT, 0644);
        EXPECT_GE(fd, 0) << path.toStdString();
        if (fd >= 0)
            ::close(fd);
        return path;
    }

    // Adds the files (made on disk first) and waits until they are listed and shown.
    void addFiles(const QStringList& names)
    {
        std::vector<FileUrl> urls;
        for (const QString& name : names)
            urls.push_back(FileUrl::fromPath(makeFile(name)));
        const size_t before = model->files().size();
        model->add(urls);
        ASSERT_TRUE(
            waitUntil([&] { return !model->loading() && model->files().size() == before + urls.size(); }));
        settle();
    }

    // Lets a batch in flight end and the window run its pending refresh.
    void settle()
    {
        ASSERT_TRUE(waitUntil([this] { return !model->batchRunning(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([this] { return !window->refreshPending(); }));
    }

    template <typename T> T* find(const char* name) const
    {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QTemporaryDir dir;
    std::unique_ptr<RenameModel> model;
    std::unique_ptr<MainWindow> window;
};
