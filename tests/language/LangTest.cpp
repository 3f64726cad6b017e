// SPDX-License-Identifier: GPL-3.0-or-later
#include "language/Lang.h"
#include "LangSupport.h"

#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <thread>

namespace
{

const QByteArray kEnglishTable =
    QByteArray("/* test table */\n"
               "\"Đổi tên\" = \"Rename\";\n"
               "\"Theo hệ thống\" = \"System\";\n"
               "\"%d/%d file sẽ đổi tên\" = \"%d of %d files will be renamed\";\n"
               "\"%d tên cần sửa\" = \"%d names to fix\";\n"
               "\"%d tên cần sửa#one\" = \"%d name to fix\";\n"
               "\"Chỉ lấy %d file đầu tiên.\" = \"Only the first %d files were added.\";\n");

QHash<QString, QString> englishTable()
{
    return {
        {QStringLiteral("Đổi tên"), QStringLiteral("Rename")},
        {QStringLiteral("%d/%d file sẽ đổi tên"), QStringLiteral("%d of %d files will be renamed")},
        {QStringLiteral("%d tên cần sửa"), QStringLiteral("%d names to fix")},
        {QStringLiteral("%d tên cần sửa#one"), QStringLiteral("%d name to fix")},
        {QStringLiteral("Chỉ lấy %d file đầu tiên."), QStringLiteral("Only the first %d files were added.")}};
}

using LookupTest = LanguageTest;

TEST_F(LookupTest, VietnameseReturnsKeysAndFormatsThem)
{
    Lang::shared().install(QStringLiteral("vi"), {});
    EXPECT_EQ(Lang::shared().code(), QStringLiteral("vi"));
    EXPECT_EQ(Lang::shared().locale(), QStringLiteral("vi_VN"));
    EXPECT_EQ(L(QStringLiteral("Đổi tên")), QStringLiteral("Đổi tên"));
    EXPECT_EQ(L(QStringLiteral("%d/%d file sẽ đổi tên"), {3, 5}), QStringLiteral("3/5 file sẽ đổi tên"));
    EXPECT_EQ(L(QStringLiteral("%d/%d file sẽ đổi tên")), QStringLiteral("%d/%d file sẽ đổi tên"));
    EXPECT_EQ(LN(QStringLiteral("%d tên cần sửa"), 1), QStringLiteral("1 tên cần sửa"));
    EXPECT_FALSE(Lang::shared().table(QStringLiteral("Đổi tên")).has_value());
}

TEST_F(LookupTest, EnglishTableWithFallbackToTheKey)
{
    Lang::shared().install(QStringLiteral("en"), englishTable());
    EXPECT_EQ(Lang::shared().locale(), QStringLiteral("en_US"));
    EXPECT_EQ(L(QStringLiteral("Đổi tên")), QStringLiteral("Rename"));
    EXPECT_EQ(Lang::shared().table(QStringLiteral("Đổi tên")), QStringLiteral("Rename"));
    EXPECT_EQ(L(QStringLiteral("Không có trong bảng")), QStringLiteral("Không có trong bảng"));
    EXPECT_FALSE(Lang::shared().table(QStringLiteral("Không có trong bảng")).has_value());
    EXPECT_EQ(L(QStringLiteral("%d/%d file sẽ đổi tên"), {3, 5}),
              QStringLiteral("3 of 5 files will be renamed"));
    EXPECT_EQ(L(QStringLiteral("Đã có %@ %@"), {QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("Đã có a b"));
    Lang::shared().install(QStringLiteral("vi"), {});
}

TEST_F(LookupTest, SingularEntryOnlyForExactlyOne)
{
    Lang::shared().install(QStringLiteral("en"), englishTable());
    struct Case {
        const char* name;
        QString key;
        qint64 count;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"one uses #one", QStringLiteral("%d tên cần sửa"), 1, QStringLiteral("1 name to fix")},
        {"zero uses plain", QStringLiteral("%d tên cần sửa"), 0, QStringLiteral("0 names to fix")},
        {"two uses plain", QStringLiteral("%d tên cần sửa"), 2, QStringLiteral("2 names to fix")},
        {"minus one uses plain", QStringLiteral("%d tên cần sửa"), -1, QStringLiteral("-1 names to fix")},
        {"no #one entry", QStringLiteral("Chỉ lấy %d file đầu tiên."), 1,
         QStringLiteral("Only the first 1 files were added.")},
        {"no entry at all", QStringLiteral("%d cái"), 1, QStringLiteral("1 cái")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LN(c.key, c.count), c.expected) << c.name;
    Lang::shared().install(QStringLiteral("vi"), {});
}

TEST_F(LookupTest, LookupsFromOtherThreadsSeeCodeAndTableTogether)
{
    // A reader must never pair the English table with "vi" or the reverse.
    std::atomic<bool> stop = false;
    std::atomic<int> torn = 0;
    std::thread reader([&] {
        while (!stop) {
            const QString text = L(QStringLiteral("Đổi tên"));
            if (text != QStringLiteral("Đổi tên") && text != QStringLiteral("Rename"))
                ++torn;
            (void)LN(QStringLiteral("%d tên cần sửa"), 1);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        Lang::shared().install(QStringLiteral("en"), englishTable());
        Lang::shared().install(QStringLiteral("vi"), {});
    }
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

using TableLoadingTest = LanguageTest;

TEST_F(TableLoadingTest, LoadsTheBundleTableAndRefusesBadFiles)
{
    writeTable(QStringLiteral("en"), kEnglishTable);
    writeTable(QStringLiteral("vi"), kEnglishTable); // never opened
    EXPECT_TRUE(Lang::loadTable(QStringLiteral("vi")).isEmpty());
    const auto table = Lang::loadTable(QStringLiteral("en"));
    EXPECT_EQ(table.value(QStringLiteral("Đổi tên")), QStringLiteral("Rename"));
    EXPECT_EQ(table.value(QStringLiteral("%d tên cần sửa#one")), QStringLiteral("%d name to fix"));
    EXPECT_TRUE(Lang::loadTable(QStringLiteral("fr")).isEmpty());
    EXPECT_TRUE(Lang::loadTable(QStringLiteral("../en")).isEmpty());

    const std::vector<std::pair<const char*, QByteArray>> refused = {
        {"list value among texts", QByteArray("\"Đổi tên\" = \"Rename\";\n\"x\" = (\"a\", \"b\");\n")},
        {"garbage", QByteArray("\x00\x01\x02 = = ;", 10)},
        {"xml with an integer value",
         QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                    "<key>Đổi tên</key><string>Rename</string><key>n</key><integer>3</integer>"
                    "</dict></plist>")},
        {"xml that is not a dictionary", QByteArray("<plist><array><string>a</string></array></plist>")},
    };
    for (const auto& [name, bytes] : refused) {
        writeTable(QStringLiteral("en"), bytes);
        EXPECT_TRUE(Lang::loadTable(QStringLiteral("en")).isEmpty()) << name;
    }

    writeTable(QStringLiteral("en"), "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                     "<key>Đổi tên</key><string>Rename</string></dict></plist>");
    EXPECT_EQ(Lang::loadTable(QStringLiteral("en")).value(QStringLiteral("Đổi tên")),
              QStringLiteral("Rename"));
}

TEST_F(TableLoadingTest, EnglishWithoutATableStaysVietnameseButKeepsTheCode)
{
    Lang::shared().setChoice(AppLanguage::en);
    EXPECT_EQ(Lang::shared().code(), QStringLiteral("en"));
    EXPECT_EQ(Lang::shared().locale(), QStringLiteral("en_US"));
    EXPECT_EQ(L(QStringLiteral("Đổi tên")), QStringLiteral("Đổi tên"));
}

TEST_F(TableLoadingTest, RefusedTableFallsBackToVietnamese)
{
    writeTable(QStringLiteral("en"), QByteArray("\"Đổi tên\" = \"Rename\";\n\"x\" = <00>;\n"));
    Lang::shared().setChoice(AppLanguage::en);
    EXPECT_EQ(L(QStringLiteral("Đổi tên")), QStringLiteral("Đổi tên"));
}

class ChoiceTest : public LanguageTest
{
protected:
    void SetUp() override
    {
        LanguageTest::SetUp();
        writeTable(QStringLiteral("en"), kEnglishTable);
    }
    static QVariant stored(const char* key) { return QSettings().value(QString::fromLatin1(key)); }
    static QStringList storedList(const char* key)
    {
        // A one-element list may come back from the INI format as plain text.
        const QVariant value = stored(key);
        return value.typeId() == QMetaType::QString ? QStringList{value.toString()} : value.toStringList();
    }
};

TEST_F(ChoiceTest, SystemCodeFollowsTheEnvironmentByPrecedence)
{
    struct Case {
        const char* name;
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"LANGUAGE french", "fr", nullptr, nullptr, "vi_VN.UTF-8", "en"},
        {"LANGUAGE bare vi", "vi", nullptr, nullptr, nullptr, "vi"},
        {"LANGUAGE list, first wins", "vi_VN:en", nullptr, nullptr, nullptr, "vi"},
        {"LANGUAGE list with empty head", ":fr:vi", nullptr, nullptr, nullptr, "en"},
        {"empty LANGUAGE skipped", "", "vi_VN.UTF-8", nullptr, "en_US.UTF-8", "vi"},
        {"LC_ALL before LC_MESSAGES", nullptr, "en_GB.UTF-8", "vi_VN", nullptr, "en"},
        {"LC_MESSAGES before LANG", nullptr, nullptr, "vi_VN", "en_US.UTF-8", "vi"},
        {"LANG alone", nullptr, nullptr, nullptr, "vi_VN.UTF-8", "vi"},
        {"C locale", nullptr, nullptr, nullptr, "C.UTF-8", "en"},
    };
    for (const Case& c : cases) {
        const std::pair<const char*, const char*> vars[] = {
            {"LANGUAGE", c.language}, {"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
        for (const auto& [name, value] : vars) {
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
        EXPECT_EQ(Lang::systemCode(), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST_F(ChoiceTest, FirstStartFollowsTheSystemAndRemovesStoredLanguages)
{
    for (const auto& [system, code] : {std::pair{"fr", "en"}, std::pair{"vi_VN", "vi"}}) {
        // Left over from an earlier run that had chosen a language.
        QSettings().setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("en")});
        setSystemLanguage(system);
        Lang::shared().startUp();
        EXPECT_EQ(Lang::shared().choice(), AppLanguage::system) << system;
        EXPECT_EQ(Lang::shared().code(), QString::fromLatin1(code)) << system;
        EXPECT_FALSE(QSettings().contains(QStringLiteral("AppleLanguages"))) << system;
        EXPECT_FALSE(QSettings().contains(QStringLiteral("OlvoLanguage"))) << system;
    }
}

TEST_F(ChoiceTest, ChoosingEnglishStoresLoadsAndAnnouncesWithTheNewTable)
{
    setSystemLanguage("vi");
    Lang::shared().startUp();
    ASSERT_EQ(Lang::shared().code(), QStringLiteral("vi"));

    QStringList seenInSlot;
    QObject receiver;
    QObject::connect(&Lang::shared(), &Lang::changed, &receiver,
                     [&] { seenInSlot << L(QStringLiteral("Đổi tên")); });
    Lang::shared().setChoice(AppLanguage::en);

    EXPECT_EQ(seenInSlot, QStringList{QStringLiteral("Rename")});
    EXPECT_EQ(stored("OlvoLanguage").toString(), QStringLiteral("en"));
    EXPECT_EQ(storedList("AppleLanguages"), QStringList{QStringLiteral("en")});
    EXPECT_EQ(Lang::shared().code(), QStringLiteral("en"));
    EXPECT_EQ(LN(QStringLiteral("%d tên cần sửa"), 1), QStringLiteral("1 name to fix"));

    // The next start, on a Vietnamese system, begins in English without asking the
    // system.
    Lang::shared().install(QStringLiteral("vi"), {});
    Lang::shared().startUp();
    EXPECT_EQ(Lang::shared().choice(), AppLanguage::en);
    EXPECT_EQ(Lang::shared().code(), QStringLiteral("en"));
    EXPECT_EQ(L(QStringLiteral("Đổi tên")), QStringLiteral("Rename"));
}

TEST_F(ChoiceTest, BackToSystemRemovesStoredLanguagesAndAsksTheSystem)
{
    setSystemLanguage("vi_VN");
    Lang::shared().setChoice(AppLanguage::en);
    ASSERT_EQ(Lang::shared().code(), QStringLiteral("en"));

    Lang::shared().setChoice(AppLanguage::system);
    EXPECT_EQ(stored("OlvoLanguage").toString(), QStringLiteral("system"));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("AppleLanguages")));
    EXPECT_EQ(Lang::shared().code(), QStringLiteral("vi"));
    EXPECT_EQ(L(QStringLiteral("Đổi tên")), QStringLiteral("Đổi tên"));

    // Choosing Vietnamese stores its code for the platform's own texts.
    Lang::shared().setChoice(AppLanguage::vi);
    EXPECT_EQ(storedList("AppleLanguages"), QStringList{QStringLiteral("vi")});
}

TEST_F(ChoiceTest, SystemLanguageIgnoresTheApplicationsOwnStoredLanguages)
{
    setSystemLanguage("fr");
    QSettings().setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("vi")});
    EXPECT_EQ(Lang::systemCode(), QStringLiteral("en"));
}

TEST_F(ChoiceTest, UnreadableStoredChoiceStartsAsSystemWithoutWriting)
{
    setSystemLanguage("fr");
    const std::vector<std::pair<const char*, QVariant>> cases = {
        {"unknown code", QStringLiteral("de")},
        {"empty text", QString()},
        {"not text", QStringList{QStringLiteral("en"), QStringLiteral("vi")}},
    };
    for (const auto& [name, value] : cases) {
        QSettings().setValue(QStringLiteral("OlvoLanguage"), value);
        Lang::shared().startUp();
        EXPECT_EQ(Lang::shared().choice(), AppLanguage::system) << name;
        EXPECT_EQ(Lang::shared().code(), QStringLiteral("en")) << name;
        EXPECT_EQ(stored("OlvoLanguage"), value) << name;
    }
}

TEST_F(ChoiceTest, RechoosingTheCurrentEntryRunsTheWholeSwitch)
{
    setSystemLanguage("vi");
    Lang::shared().setChoice(AppLanguage::en);
    QSettings().clear();
    QSettings().sync();
    writeTable(QStringLiteral("en"), "\"Đổi tên\" = \"Rename files\";");

    QSignalSpy spy(&Lang::shared(), &Lang::changed);
    Lang::shared().setChoice(AppLanguage::en);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(stored("OlvoLanguage").toString(), QStringLiteral("en"));
    EXPECT_EQ(storedList("AppleLanguages"), QStringList{QStringLiteral("en")});
    EXPECT_EQ(L(QStringLiteral("Đổi tên")), QStringLiteral("Rename files"));
}

TEST_F(ChoiceTest, TitlesAndRawValues)
{
    Lang::shared().setChoice(AppLanguage::vi);
    EXPECT_EQ(AppLanguages::title(AppLanguage::system), QStringLiteral("Theo hệ thống"));
    Lang::shared().setChoice(AppLanguage::en);
    EXPECT_EQ(AppLanguages::title(AppLanguage::system), QStringLiteral("System"));
    for (AppLanguage language : {AppLanguage::vi, AppLanguage::en}) {
        EXPECT_EQ(AppLanguages::title(AppLanguage::vi), QStringLiteral("Tiếng Việt"));
        EXPECT_EQ(AppLanguages::title(AppLanguage::en), QStringLiteral("English"));
        Lang::shared().setChoice(language);
    }
    for (AppLanguage language : AppLanguages::allCases)
        EXPECT_EQ(AppLanguages::fromRawValue(AppLanguages::rawValue(language)), language);
    EXPECT_EQ(AppLanguages::rawValue(AppLanguage::system), QStringLiteral("system"));
    EXPECT_FALSE(AppLanguages::fromRawValue(QStringLiteral("de")).has_value());
    EXPECT_FALSE(AppLanguages::fromRawValue(QStringLiteral("EN")).has_value());
}

} // namespace
