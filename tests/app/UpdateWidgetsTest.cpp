// SPDX-License-Identifier: GPL-3.0-or-later
#include "FeedServer.h"

#include "app/UpdateAlert.h"
#include "app/UpdateBanner.h"
#include "language/Lang.h"
#include "update/Updater.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{

QByteArray feedWithBuild(qint64 build)
{
    return R"({"apps":[{"id":"nomira","versions":[{"version":"2.0","build":)" + QByteArray::number(build) +
           R"(,"notes":["Sửa lỗi nhỏ"]}]}]})";
}

class UpdateWidgetsTest : public ::testing::Test
{
protected:
    void SetUp() override { Lang::shared().install(QStringLiteral("vi"), {}); }
    void TearDown() override { Lang::shared().install(QStringLiteral("vi"), {}); }

    FeedServer server;
    TestKeys keys = TestKeys::generate();
    UpdateChecker checker{
        {{QStringLiteral("CFBundleName"), QStringLiteral("Nomira")},
         {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4")},
         {QStringLiteral("CFBundleVersion"), QStringLiteral("10")},
         {QStringLiteral("OlvoUpdateFeedURL"), server.url(QStringLiteral("/u/feed.json")).toString()},
         {QStringLiteral("OlvoUpdatePublicKey"), keys.publicKeyBase64()}}};

    void publish(const QByteArray& feed)
    {
        server.set(QStringLiteral("/u/feed.json"), {200, feed, {}, false});
        server.set(QStringLiteral("/u/feed.json.sig"), {200, keys.signatureBase64(feed), {}, false});
    }

    void waitForChecks(QSignalSpy& finished, int count)
    {
        while (finished.count() < count)
            ASSERT_TRUE(finished.wait(20000));
    }

    void runCheck(bool manual)
    {
        QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
        checker.check(manual);
        waitForChecks(finished, 1);
    }
};

template <typename T> T* child(QWidget& root, const char* name)
{
    return root.findChild<T*>(QString::fromLatin1(name));
}

TEST_F(UpdateWidgetsTest, BannerTakesNoRoomUntilANewerBuildIsKnown)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* banner = new UpdateBanner(checker, &window);
    auto* content = new QLabel(QStringLiteral("content"), &window);
    layout->addWidget(banner);
    layout->addWidget(content);
    window.resize(600, 400);
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(content->y(), 0);

    publish(feedWithBuild(12));
    runCheck(false);
    layout->activate();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_GT(content->y(), 0);
    EXPECT_EQ(child<QLabel>(*banner, "updateHeadline")->text(), QStringLiteral("Đã có Nomira 2.0"));
    EXPECT_EQ(child<QLabel>(*banner, "updateDetail")->text(), QStringLiteral("Bạn đang dùng bản 1.4."));
    EXPECT_EQ(child<QPushButton>(*banner, "updateDownloadButton")->text(), QStringLiteral("Tải bản mới"));
    for (const QLabel* label : banner->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("Sửa lỗi"))) << "release notes are not shown";

    QList<QUrl> opened;
    checker.setUrlOpener([&](const QUrl& url) { opened.append(url); });
    child<QPushButton>(*banner, "updateDownloadButton")->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/u/apps/nomira/"));
    EXPECT_EQ(opened[0].query(), QStringLiteral("installed=nomira:1.4"));

    publish(feedWithBuild(10));
    runCheck(false);
    layout->activate();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(content->y(), 0);
}

TEST_F(UpdateWidgetsTest, BannerAndCommandFollowTheInterfaceLanguage)
{
    UpdateBanner banner(checker, nullptr);
    std::unique_ptr<QAction> action(makeCheckForUpdatesAction(checker, nullptr));
    publish(feedWithBuild(12));
    runCheck(false);
    EXPECT_EQ(action->text(), QStringLiteral("Kiểm tra cập nhật…"));

    Lang::shared().install(
        QStringLiteral("en"),
        {{QStringLiteral("Đã có %@ %@"), QStringLiteral("%@ %@ is available")},
         {QStringLiteral("Bạn đang dùng bản %@."), QStringLiteral("You’re using version %@.")},
         {QStringLiteral("Tải bản mới"), QStringLiteral("Download")},
         {QStringLiteral("Kiểm tra cập nhật…"), QStringLiteral("Check for Updates…")}});
    emit Lang::shared().changed();
    EXPECT_EQ(child<QLabel>(banner, "updateHeadline")->text(), QStringLiteral("Nomira 2.0 is available"));
    EXPECT_EQ(child<QLabel>(banner, "updateDetail")->text(), QStringLiteral("You’re using version 1.4."));
    EXPECT_EQ(child<QPushButton>(banner, "updateDownloadButton")->text(), QStringLiteral("Download"));
    EXPECT_EQ(action->text(), QStringLiteral("Check for Updates…"));
}

TEST_F(UpdateWidgetsTest, WindowStartsPeriodicChecksOnceWhenItAppears)
{
    publish(feedWithBuild(12));
    QWidget window;
    attachUpdateAlert(&window, checker);
    EXPECT_FALSE(checker.isStarted());
    QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
    window.show();
    EXPECT_TRUE(checker.isStarted());
    waitForChecks(finished, 1);
    window.hide();
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(server.count(QStringLiteral("/u/feed.json")), 1);
    EXPECT_TRUE(checker.available().has_value());
}

TEST_F(UpdateWidgetsTest, ManualOutcomesShowInOneAlertUntilDismissed)
{
    publish(feedWithBuild(10));
    QWidget window;
    checker.setPeriod(std::chrono::hours(6));
    UpdateAlert* alert = attachUpdateAlert(&window, checker);
    window.show();
    QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
    waitForChecks(finished, 1); // the periodic check says nothing
    EXPECT_EQ(alert->box(), nullptr);

    // Two quick commands: two checks, one alert showing the latest outcome.
    std::unique_ptr<QAction> action(makeCheckForUpdatesAction(checker, nullptr));
    action->trigger();
    action->trigger();
    waitForChecks(finished, 3);
    ASSERT_NE(alert->box(), nullptr);
    QMessageBox* box = alert->box();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Cập nhật"));
    EXPECT_EQ(box->text(), QStringLiteral("Bạn đang dùng bản mới nhất (1.4)."));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons()[0]->text(), QStringLiteral("OK"));
    EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1);

    box->buttons()[0]->click();
    EXPECT_FALSE(checker.message().has_value());
    EXPECT_EQ(alert->box(), nullptr);

    // An outcome after the dismissal opens the alert again; a banner shown earlier stays.
    publish(feedWithBuild(12));
    runCheck(false);
    server.set(QStringLiteral("/u/feed.json"), {200, {}, {}, true});
    action->trigger();
    waitForChecks(finished, 5);
    ASSERT_NE(alert->box(), nullptr);
    EXPECT_TRUE(alert->box()->text().startsWith(QStringLiteral("Không kiểm tra được cập nhật: ")));
    EXPECT_TRUE(checker.available().has_value());
}

TEST_F(UpdateWidgetsTest, NewerBuildFoundByHandRaisesNoAlert)
{
    publish(feedWithBuild(12));
    QWidget window;
    UpdateAlert* alert = attachUpdateAlert(&window, checker);
    runCheck(true);
    EXPECT_TRUE(checker.available().has_value());
    EXPECT_EQ(alert->box(), nullptr);
}

} // namespace
