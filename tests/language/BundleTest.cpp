// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Bundle.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <TestSupport.h>
#include <gtest/gtest.h>

namespace
{

QByteArray plist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" +
           body + "</plist>";
}

TEST(Bundle, InfoDictionaryOfTheBuiltBundle)
{
    Bundle::setResourcesPathOverride(QString());
    const QVariantMap info = Bundle::infoDictionary();
    EXPECT_EQ(info.value(QStringLiteral("CFBundleName")).toString(), QStringLiteral("Nomira"));
    EXPECT_TRUE(info.contains(QStringLiteral("CFBundleVersion")));
    EXPECT_TRUE(info.contains(QStringLiteral("OlvoUpdateFeedURL")));
    EXPECT_TRUE(Bundle::urlForResource(QStringLiteral("Localizable"), QStringLiteral("strings"),
                                       QStringLiteral("en")));
}

TEST(Bundle, ReadsEveryPropertyListType)
{
    const auto root = Bundle::parsePropertyList(
        plist("<dict>"
              "<key>s</key><string>Tiếng Việt &amp; more</string>"
              "<key>i</key><integer>-9223372036854775808</integer>"
              "<key>r</key><real>2.5</real>"
              "<key>t</key><true/><key>f</key><false/>"
              "<key>d</key><date>2024-03-01T10:20:30Z</date>"
              "<key>b</key><data>\n  QUJD\n</data>"
              "<key>a</key><array><string>x</string><integer>1</integer><array/></array>"
              "<key>n</key><dict><key>k</key><string>v</string></dict>"
              "</dict>"));
    ASSERT_TRUE(root.has_value());
    const QVariantMap map = root->toMap();
    EXPECT_EQ(map[QStringLiteral("s")], QVariant(QStringLiteral("Tiếng Việt & more")));
    EXPECT_EQ(map[QStringLiteral("i")], QVariant(std::numeric_limits<qint64>::min()));
    EXPECT_EQ(map[QStringLiteral("r")], QVariant(2.5));
    EXPECT_EQ(map[QStringLiteral("t")], QVariant(true));
    EXPECT_EQ(map[QStringLiteral("f")], QVariant(false));
    EXPECT_EQ(map[QStringLiteral("d")].toDateTime(),
              QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC));
    EXPECT_EQ(map[QStringLiteral("b")], QVariant(QByteArray("ABC")));
    const QVariantList array = map[QStringLiteral("a")].toList();
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array[1], QVariant(qint64(1)));
    EXPECT_EQ(map[QStringLiteral("n")].toMap().value(QStringLiteral("k")), QVariant(QStringLiteral("v")));
}

TEST(Bundle, RefusesMalformedPropertyLists)
{
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"not xml", "hello"},
        {"no plist root", "<dict><key>a</key><string>b</string></dict>"},
        {"unclosed", plist("<dict><key>a</key><string>b</string>").chopped(8)},
        {"value without key", plist("<dict><string>b</string></dict>")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"integer overflow", plist("<integer>9223372036854775808</integer>")},
        {"integer with fraction", plist("<integer>1.5</integer>")},
        {"bad base64", plist("<data>@@@</data>")},
        {"unknown element", plist("<thing/>")},
        {"two roots", plist("<string>a</string><string>b</string>")},
        {"markup inside a string", plist("<string>a<b/>c</string>")},
        {"deep nesting", plist(QByteArray("<array>").repeated(5000) + QByteArray("</array>").repeated(5000))},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(Bundle::parsePropertyList(bytes).has_value()) << name;
}

TEST(Bundle, ResourcesOfAnOverriddenFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Bundle::setResourcesPathOverride(dir.path());
    TestSupport::writeFile(dir.path() + QStringLiteral("/en.lproj/Localizable.strings"), "\"a\" = \"b\";");
    TestSupport::writeFile(dir.path() + QStringLiteral("/Shared.txt"), "x");
    TestSupport::writeFile(dir.path() + QStringLiteral("/Info.plist"), plist("<array/>"));

    const auto table = Bundle::urlForResource(QStringLiteral("Localizable"), QStringLiteral("strings"),
                                              QStringLiteral("en"));
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->path(), dir.path() + QStringLiteral("/en.lproj/Localizable.strings"));
    EXPECT_FALSE(Bundle::urlForResource(QStringLiteral("Localizable"), QStringLiteral("strings"),
                                        QStringLiteral("fr")));
    EXPECT_TRUE(
        Bundle::urlForResource(QStringLiteral("Shared"), QStringLiteral("txt"), QStringLiteral("fr")));
    EXPECT_FALSE(Bundle::urlForResource(QStringLiteral("Localizable"), QStringLiteral("strings"),
                                        QStringLiteral("../en.lproj")));
    // A root that is not a dictionary gives the empty Info dictionary.
    EXPECT_TRUE(Bundle::infoDictionary().isEmpty());
    Bundle::setResourcesPathOverride(QString());
}

} // namespace
