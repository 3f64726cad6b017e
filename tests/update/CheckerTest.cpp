// SPDX-License-Identifier: GPL-3.0-or-later
#include "FeedServer.h"

#include "language/Lang.h"
#include "platform/Http.h"
#include "update/Updater.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace
{

const QString kFailurePrefix = QStringLiteral("Không kiểm tra được cập nhật: ");
const QString kUntrusted = QStringLiteral("Thông tin cập nhật không có chữ ký hợp lệ nên bị bỏ qua.");
const QString kNoInformation = QStringLiteral("Không tìm thấy thông tin phiên bản.");
const QString kUpToDate = QStringLiteral("Bạn đang dùng bản mới nhất (1.4).");

QByteArray feedWithBuild(qint64 build, const char* id = "nomira")
{
    return QByteArray(R"({"apps":[{"id":")") + id + R"(","versions":[{"version":"2.0","build":)" +
           QByteArray::number(build) + R"(,"notes":["Sửa lỗi"],"notes_en":["Fixes"]}]}]})";
}

class CheckerTest : public ::testing::Test
{
protected:
    void SetUp() override { Lang::shared().install(QStringLiteral("vi"), {}); }

    QString feedPath = QStringLiteral("/updates/feed.json");
    QString sigPath = feedPath + QStringLiteral(".sig");
    FeedServer server;
    TestKeys keys = TestKeys::generate();

    QVariantMap info() const
    {
        return {{QStringLiteral("CFBundleName"), QStringLiteral("Nomira")},
                {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4")},
                {QStringLiteral("CFBundleVersion"), QStringLiteral("10")},
                {QStringLiteral("OlvoUpdateFeedURL"), server.url(feedPath).toString()},
                {QStringLiteral("OlvoUpdatePublicKey"), keys.publicKeyBase64()}};
    }

    // Serves `feed` with a valid signature (88 characters and a newline).
    void publish(const QByteArray& feed)
    {
        server.set(feedPath, {200, feed, {}, false});
        server.set(sigPath, {200, keys.signatureBase64(feed) + "\n", {}, false});
    }

    static void run(UpdateChecker& checker, bool manual = true)
    {
        QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
        checker.check(manual);
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(20000));
        }
    }

    // A checker already showing the banner for build 12, as after a good check.
    void showBanner(UpdateChecker& checker)
    {
        publish(feedWithBuild(12));
        run(checker, false);
        ASSERT_TRUE(checker.available().has_value());
    }
};

TEST_F(CheckerTest, TrustedNewerFeedShowsTheBannerWithoutMessage)
{
    UpdateChecker checker(info());
    QSignalSpy announced(&checker, &UpdateChecker::availableChanged);
    publish(feedWithBuild(12));
    run(checker);
    EXPECT_EQ(checker.available(), (UpdateAvailable{QStringLiteral("2.0"), 12, {QStringLiteral("Sửa lỗi")}}));
    EXPECT_FALSE(checker.message().has_value());
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(server.requests, (QStringList{feedPath, sigPath}));
    for (const QByteArray& head : server.rawRequests) {
        EXPECT_TRUE(head.startsWith("GET "));
        EXPECT_FALSE(head.contains("If-None-Match") || head.contains("If-Modified-Since"));
    }
}

TEST_F(CheckerTest, NotesFollowTheInterfaceLanguageAtTheTimeOfTheCheck)
{
    Lang::shared().install(QStringLiteral("en"), {});
    UpdateChecker checker(info());
    publish(feedWithBuild(12));
    run(checker);
    ASSERT_TRUE(checker.available().has_value());
    EXPECT_EQ(checker.available()->notes, QStringList{QStringLiteral("Fixes")});
}

TEST_F(CheckerTest, UntrustedFeedsClearTheBannerAndAreNeverDecoded)
{
    const QByteArray good = feedWithBuild(12);
    const QByteArray goodSig = keys.signatureBase64(good);
    const TestKeys other = TestKeys::generate();
    QByteArray changed = good;
    changed[changed.indexOf("12")] = '3';
    QByteArray split = goodSig;
    split.insert(44, "\n");

    struct Case {
        const char* name;
        QByteArray feed;
        int sigStatus;
        QByteArray sig;
    };
    const Case cases[] = {
        {"feed changed by one byte", changed, 200, goodSig},
        {"signature for another key", good, 200, other.signatureBase64(good)},
        {"signature split over two lines", good, 200, split},
        {"signature answered 404", good, 404, goodSig},
        {"signature answered 203", good, 203, goodSig},
        {"signature not UTF-8", good, 200, "\xff" + goodSig},
        {"signature not Base64", good, 200, QByteArray(88, '*')},
        {"signature of 63 bytes", good, 200, keys.sign(good).left(63).toBase64()},
        {"signed with a trailing newline, served without", good, 200, keys.signatureBase64(good + "\n")},
        {"not even JSON", "garbage", 200, goodSig},
    };
    for (const auto& c : cases) {
        UpdateChecker checker(info());
        showBanner(checker);
        server.set(feedPath, {200, c.feed, {}, false});
        server.set(sigPath, {c.sigStatus, c.sig, {}, false});
        run(checker);
        EXPECT_FALSE(checker.available().has_value()) << c.name;
        EXPECT_EQ(checker.message(), kUntrusted) << c.name;
    }
}

TEST_F(CheckerTest, PublicKeyMustBeStrictBase64OfThirtyTwoBytes)
{
    const QString key = keys.publicKeyBase64();
    struct Case {
        const char* name;
        QVariant value;
        bool trusted;
    };
    const Case cases[] = {
        {"as written", key, true},
        {"outer white space and line breaks", QStringLiteral(" \n") + key + QStringLiteral("\r\n"), true},
        {"missing", QVariant(), false},
        {"not text", key.toLatin1(), false},
        {"line break inside", key.left(20) + u'\n' + key.mid(20), false},
        {"padding dropped", key.chopped(1), false},
        {"31 bytes", QString::fromLatin1(keys.publicKey.left(31).toBase64()), false},
    };
    publish(feedWithBuild(12));
    for (const auto& c : cases) {
        QVariantMap dictionary = info();
        if (c.value.isValid())
            dictionary.insert(QStringLiteral("OlvoUpdatePublicKey"), c.value);
        else
            dictionary.remove(QStringLiteral("OlvoUpdatePublicKey"));
        UpdateChecker checker(dictionary);
        const int before = server.count(sigPath);
        run(checker);
        EXPECT_EQ(checker.available().has_value(), c.trusted) << c.name;
        if (!c.trusted) {
            EXPECT_EQ(checker.message(), kUntrusted) << c.name;
            EXPECT_EQ(server.count(sigPath), before) << c.name << ": signature fetched without a key";
        }
    }
}

TEST_F(CheckerTest, FailuresKeepTheBannerAndReportOnlyManualChecks)
{
    const QByteArray good = feedWithBuild(12);
    const QByteArray undecodable = R"({"apps":[{"id":"nomira","versions":[{"version":"3","build":"13"}]}]})";
    struct Case {
        const char* name;
        FeedServer::Reply feed;
        FeedServer::Reply sig;
        QString message; // exact, or a prefix when it ends with ": "
    };
    const auto signedBy = [this](const QByteArray& body) {
        return FeedServer::Reply{200, keys.signatureBase64(body), {}, false};
    };
    const Case cases[] = {
        {"feed answered 204", {204, good, {}, false}, signedBy(good), kFailurePrefix},
        {"feed answered 304", {304, good, {}, false}, signedBy(good), kFailurePrefix},
        {"feed answered 404", {404, good, {}, false}, signedBy(good), kFailurePrefix},
        {"feed answered 500", {500, good, {}, false}, signedBy(good), kFailurePrefix},
        {"feed transfer cut", {200, good, {}, true}, signedBy(good), kFailurePrefix},
        {"signature transfer cut", {200, good, {}, false}, {200, {}, {}, true}, kFailurePrefix},
        {"feed redirected off the machine",
         {302, {}, {{"Location", "http://updates.example.com/feed.json"}}, false},
         signedBy(good),
         kFailurePrefix},
        {"signed but not decodable", {200, undecodable, {}, false}, signedBy(undecodable), kFailurePrefix},
        {"no entry for this application",
         {200, feedWithBuild(12, "other"), {}, false},
         signedBy(feedWithBuild(12, "other")),
         kNoInformation},
    };
    for (const auto& c : cases) {
        for (const bool manual : {false, true}) {
            UpdateChecker checker(info());
            showBanner(checker);
            server.set(feedPath, c.feed);
            server.set(sigPath, c.sig);
            run(checker, manual);
            EXPECT_EQ(checker.available().has_value(), true) << c.name;
            if (!manual) {
                EXPECT_FALSE(checker.message().has_value()) << c.name;
            } else if (c.message == kFailurePrefix) {
                ASSERT_TRUE(checker.message().has_value()) << c.name;
                EXPECT_TRUE(checker.message()->startsWith(kFailurePrefix)) << c.name;
                EXPECT_GT(checker.message()->size(), kFailurePrefix.size()) << c.name << ": no description";
            } else {
                EXPECT_EQ(checker.message(), c.message) << c.name;
            }
        }
    }
}

TEST_F(CheckerTest, SignatureProblemsAreToldApartFromFailedDownloads)
{
    UpdateChecker checker(info());
    publish(feedWithBuild(12));
    server.set(sigPath, {404, {}, {}, false});
    run(checker);
    EXPECT_EQ(checker.message(), kUntrusted);
    server.set(sigPath, {200, {}, {}, true});
    run(checker);
    ASSERT_TRUE(checker.message().has_value());
    EXPECT_TRUE(checker.message()->startsWith(kFailurePrefix));
}

TEST_F(CheckerTest, UpToDateClearsTheBannerAndSaysSoOnlyWhenAsked)
{
    UpdateChecker checker(info());
    showBanner(checker);
    publish(feedWithBuild(10));
    run(checker, false);
    EXPECT_FALSE(checker.available().has_value());
    EXPECT_FALSE(checker.message().has_value());
    run(checker, true);
    EXPECT_EQ(checker.message(), kUpToDate);
}

TEST_F(CheckerTest, FollowsRedirectsOnThisMachine)
{
    const QByteArray feed = feedWithBuild(12);
    publish(feed);
    server.set(QStringLiteral("/moved/feed.json"), {200, feed, {}, false});
    server.set(feedPath, {301, {}, {{"Location", "/moved/feed.json"}}, false});
    UpdateChecker checker(info());
    run(checker);
    EXPECT_TRUE(checker.available().has_value());
    EXPECT_EQ(server.requests, (QStringList{feedPath, QStringLiteral("/moved/feed.json"), sigPath}));
}

TEST_F(CheckerTest, StartTwiceMakesOnePeriodicTask)
{
    publish(feedWithBuild(12));
    UpdateChecker checker(info());
    QSignalSpy started(&checker, &UpdateChecker::checkStarted);
    QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
    checker.start();
    checker.start();
    EXPECT_TRUE(checker.isStarted());
    ASSERT_TRUE(finished.wait(20000));
    checker.start();
    QCoreApplication::processEvents();
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(server.count(feedPath), 1);
    EXPECT_EQ(started.at(0).at(0).toBool(), false);
    EXPECT_TRUE(checker.available().has_value());
}

TEST_F(CheckerTest, NextPeriodicCheckStartsAPeriodAfterThePreviousOneFinished)
{
    publish(feedWithBuild(10, "other"));
    UpdateChecker checker(info());
    checker.setPeriod(std::chrono::milliseconds(1));
    int running = 0;
    bool overlapped = false;
    QObject::connect(&checker, &UpdateChecker::checkStarted, &checker, [&] { overlapped |= running++ > 0; });
    QObject::connect(&checker, &UpdateChecker::checkFinished, &checker, [&] { --running; });
    QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
    checker.start();
    while (finished.count() < 3)
        ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(overlapped);
    // Periodic checks never raise the alert, whatever they find.
    EXPECT_FALSE(checker.message().has_value());
}

TEST_F(CheckerTest, WithoutFeedAddressNothingStartsAndManualCheckSaysSo)
{
    QVariantMap dictionary = info();
    dictionary.remove(QStringLiteral("OlvoUpdateFeedURL"));
    UpdateChecker checker(dictionary);
    checker.start();
    EXPECT_FALSE(checker.isStarted());
    run(checker, false);
    EXPECT_FALSE(checker.message().has_value());
    run(checker, true);
    EXPECT_EQ(checker.message(), QStringLiteral("Chưa cấu hình địa chỉ kiểm tra cập nhật."));
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(CheckerTest, TwoManualChecksInFlightBothComplete)
{
    publish(feedWithBuild(10));
    UpdateChecker checker(info());
    QSignalSpy messages(&checker, &UpdateChecker::messageChanged);
    QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
    QSignalSpy arrived(&server, &FeedServer::requestArrived);
    server.hold(true);
    checker.check(true);
    checker.check(true);
    while (arrived.count() < 2)
        ASSERT_TRUE(arrived.wait(20000));
    EXPECT_TRUE(finished.isEmpty());
    server.hold(false);
    server.release();
    while (finished.count() < 2)
        ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(messages.count(), 2);
    EXPECT_EQ(checker.message(), kUpToDate);
}

TEST(UpdateCheckerInfo, BuildNumberFollowsTheStrictIntegerRule)
{
    const std::pair<QVariant, qint64> cases[] = {
        {QStringLiteral("42"), 42},
        {QStringLiteral("+42"), 42},
        {QStringLiteral("-1"), -1},
        {QStringLiteral("007"), 7},
        {QStringLiteral("9223372036854775807"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("-9223372036854775808"), std::numeric_limits<qint64>::min()},
        {QStringLiteral("9223372036854775808"), 0},
        {QStringLiteral("-9223372036854775809"), 0},
        {QStringLiteral("1.2.3"), 0},
        {QStringLiteral(" 42"), 0},
        {QStringLiteral("42\n"), 0},
        {QStringLiteral("+"), 0},
        {QStringLiteral("-"), 0},
        {QStringLiteral(""), 0},
        {QStringLiteral("4\u0662"), 0}, // an Arabic-Indic digit is not ASCII
        {42, 0},                        // not text
        {QVariant(), 0},
    };
    for (const auto& [value, expected] : cases) {
        QVariantMap dictionary;
        if (value.isValid())
            dictionary.insert(QStringLiteral("CFBundleVersion"), value);
        EXPECT_EQ(UpdateChecker(dictionary).currentBuild(), expected) << value.toString().toStdString();
    }
}

TEST(UpdateCheckerInfo, NameAndVersionDefaults)
{
    UpdateChecker bare({});
    EXPECT_EQ(bare.appName(), QStringLiteral("Olvo"));
    EXPECT_EQ(bare.appID(), QStringLiteral("olvo"));
    EXPECT_EQ(bare.currentVersion(), QStringLiteral("0"));
    UpdateChecker named({{QStringLiteral("CFBundleName"), QStringLiteral("ĐổiTên")},
                         {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4")}});
    EXPECT_EQ(named.appID(), QStringLiteral("đổitên"));
    EXPECT_EQ(named.currentVersion(), QStringLiteral("1.4"));
}

TEST(UpdateCheckerInfo, FeedAddressIsHttpsOrLocalHttp)
{
    const std::pair<QVariant, bool> cases[] = {
        {QStringLiteral("https://updates.example.com/feed.json"), true},
        {QStringLiteral("HTTPS://updates.example.com/feed.json"), true},
        {QStringLiteral("http://localhost:8080/feed.json"), true},
        {QStringLiteral("http://LOCALHOST/feed.json"), true},
        {QStringLiteral("http://127.0.0.1/feed.json"), true},
        {QStringLiteral("http://updates.example.com/feed.json"), false},
        {QStringLiteral("http://127.0.0.2/feed.json"), false},
        {QStringLiteral("file:///srv/feed.json"), false},
        {QStringLiteral("ftp://updates.example.com/feed.json"), false},
        {QStringLiteral("https:///feed.json"), false},
        {QStringLiteral("/updates/feed.json"), false},
        {QStringLiteral("https://updates example.com/feed.json"), false},
        {QStringLiteral(""), false},
        {QByteArray("https://updates.example.com/feed.json"), false}, // not text
    };
    for (const auto& [value, accepted] : cases) {
        UpdateChecker checker({{QStringLiteral("OlvoUpdateFeedURL"), value}});
        EXPECT_EQ(checker.feedURL().has_value(), accepted) << value.toString().toStdString();
        EXPECT_EQ(checker.downloadPageURL().has_value(), accepted) << value.toString().toStdString();
    }
}

TEST(UpdateCheckerInfo, DownloadPageLivesBesideTheFeed)
{
    struct Case {
        QString feed, name, version, page;
    };
    const Case cases[] = {
        {QStringLiteral("https://example.com/updates/feed.json"), QStringLiteral("Demo"),
         QStringLiteral("1.4"), QStringLiteral("https://example.com/updates/apps/demo/?installed=demo:1.4")},
        {QStringLiteral("http://localhost:8080/updates/feed.json?channel=beta#top"), QStringLiteral("Demo"),
         QStringLiteral("1.4"),
         QStringLiteral("http://localhost:8080/updates/apps/demo/?installed=demo:1.4")},
        {QStringLiteral("https://example.com/feed.json"), QStringLiteral("My App"),
         QStringLiteral("1.0 beta&x=1"),
         QStringLiteral("https://example.com/apps/my%20app/?installed=my%20app:1.0%20beta%26x%3D1")},
    };
    for (const auto& c : cases) {
        UpdateChecker checker({{QStringLiteral("OlvoUpdateFeedURL"), c.feed},
                               {QStringLiteral("CFBundleName"), c.name},
                               {QStringLiteral("CFBundleShortVersionString"), c.version}});
        ASSERT_TRUE(checker.downloadPageURL().has_value()) << c.feed.toStdString();
        EXPECT_EQ(checker.downloadPageURL()->toString(QUrl::FullyEncoded), c.page);
    }
}

TEST(UpdateCheckerInfo, OpenDownloadPageOpensOnlyAnAddressWeHave)
{
    QList<QUrl> opened;
    UpdateChecker none({});
    none.setUrlOpener([&](const QUrl& url) { opened.append(url); });
    none.openDownloadPage();
    EXPECT_TRUE(opened.isEmpty());
    UpdateChecker configured(
        {{QStringLiteral("OlvoUpdateFeedURL"), QStringLiteral("https://example.com/u/feed.json")},
         {QStringLiteral("CFBundleName"), QStringLiteral("Demo")}});
    configured.setUrlOpener([&](const QUrl& url) { opened.append(url); });
    configured.openDownloadPage();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/u/apps/demo/?installed=demo:0"))});
}

} // namespace

namespace
{

TEST(UpdateCheckerBundle, SharedCheckerReadsTheBuildSettingsAsConfigured)
{
    Lang::shared().install(QStringLiteral("vi"), {});
    UpdateChecker& checker = UpdateChecker::shared();
    EXPECT_EQ(&checker, &UpdateChecker::shared());
    EXPECT_EQ(checker.info().value(QStringLiteral("OlvoUpdateFeedURL")).toString(),
              QStringLiteral(NOMIRA_TEST_FEED_URL));
    EXPECT_EQ(checker.info().value(QStringLiteral("OlvoUpdatePublicKey")).toString(),
              QStringLiteral(NOMIRA_TEST_PUBLIC_KEY));
    EXPECT_EQ(checker.appName(), QStringLiteral("Nomira"));
    if (QStringLiteral(NOMIRA_TEST_FEED_URL).isEmpty()) {
        // A build without an address checks nothing and says so when asked.
        checker.start();
        EXPECT_FALSE(checker.isStarted());
        checker.check(true);
        EXPECT_EQ(checker.message(), QStringLiteral("Chưa cấu hình địa chỉ kiểm tra cập nhật."));
        checker.setMessage(std::nullopt);
    }
}

} // namespace

namespace
{

TEST(HttpGet, RefusesPlainHttpOffThisMachineWithoutSendingAnything)
{
    QObject context;
    std::optional<Http::Result> result;
    Http::get(QUrl(QStringLiteral("http://updates.example.com/feed.json")), &context,
              [&](const Http::Result& r) { result = r; });
    EXPECT_FALSE(result.has_value()) << "answered before get returned";
    const QDeadlineTimer deadline(5000);
    while (!result && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->failure, Http::Failure::insecureAddress);
    EXPECT_FALSE(result->response.has_value());
}

} // namespace
