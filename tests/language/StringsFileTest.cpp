// SPDX-License-Identifier: GPL-3.0-or-later
#include "language/StringsFile.h"

#include <QStringEncoder>
#include <gtest/gtest.h>
#include <random>

namespace
{

using Table = QHash<QString, QString>;

QByteArray utf8(const char* text)
{
    return QByteArray(text);
}

TEST(StringsFile, ReadsEntriesCommentsAndEscapes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        Table expected;
    };
    const std::vector<Case> cases = {
        {"empty file", utf8(""), {}},
        {"only comments", utf8("/* a */\n// b\n"), {}},
        {"one entry",
         utf8("\"Đổi tên\" = \"Rename\";"),
         {{QStringLiteral("Đổi tên"), QStringLiteral("Rename")}}},
        {"comments between tokens",
         utf8("/* head */ \"a\" /* x */ = // y\n \"b\" ; // tail\n\"c\"=\"d\";"),
         {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("d")}}},
        {"comment markers inside quotes are text",
         utf8("\"/* a */\" = \"// b\";"),
         {{QStringLiteral("/* a */"), QStringLiteral("// b")}}},
        {"escapes",
         utf8(R"("k" = "a\nb\tc\rd\"e\\f\'g";)"),
         {{QStringLiteral("k"), QStringLiteral("a\nb\tc\rd\"e\\f'g")}}},
        {"unicode escapes",
         utf8(R"("\U0110\u00e0" = "\UD83D\UDE00";)"),
         {{QStringLiteral("Đà"), QStringLiteral("😀")}}},
        {"octal escape", utf8(R"("k" = "\101\0";)"), {{QStringLiteral("k"), QString::fromUtf16(u"A\0", 2)}}},
        {"unquoted words",
         utf8("key_1 = value.2-x;"),
         {{QStringLiteral("key_1"), QStringLiteral("value.2-x")}}},
        {"key standing for itself", utf8("\"OK\";"), {{QStringLiteral("OK"), QStringLiteral("OK")}}},
        {"braced dictionary", utf8("{ \"a\" = \"b\"; }"), {{QStringLiteral("a"), QStringLiteral("b")}}},
        {"last semicolon forgiven", utf8("\"a\" = \"b\""), {{QStringLiteral("a"), QStringLiteral("b")}}},
        {"later entry wins",
         utf8("\"a\" = \"1\"; \"a\" = \"2\";"),
         {{QStringLiteral("a"), QStringLiteral("2")}}},
        {"utf-8 byte-order mark",
         utf8("\xEF\xBB\xBF\"a\" = \"b\";"),
         {{QStringLiteral("a"), QStringLiteral("b")}}},
        {"directives kept",
         utf8("\"%d tên cần sửa#one\" = \"%d name to fix\";"),
         {{QStringLiteral("%d tên cần sửa#one"), QStringLiteral("%d name to fix")}}},
    };
    for (const Case& c : cases) {
        const auto table = parseStringsFile(c.bytes);
        ASSERT_TRUE(table.has_value()) << c.name;
        EXPECT_EQ(*table, c.expected) << c.name;
    }
}

TEST(StringsFile, ReadsUtf16WithByteOrderMark)
{
    const QString text = QStringLiteral("/* c */ \"Tên mới\" = \"New name\";\n");
    for (auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(text);
        ASSERT_EQ(bytes.size(), 2 + 2 * text.size());
        const auto table = parseStringsFile(bytes);
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(table->value(QStringLiteral("Tên mới")), QStringLiteral("New name"));
    }
}

TEST(StringsFile, RefusesWhatItCannotReadWhole)
{
    QStringEncoder le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray oddUtf16 = QByteArray(le.encode(QStringLiteral("\"a\" = \"b\";"))).chopped(1);
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"unterminated text", utf8("\"a\" = \"b")},
        {"backslash at the end", utf8("\"a\" = \"b\\")},
        {"unterminated comment", utf8("\"a\" = \"b\"; /* never closed")},
        {"missing equals", utf8("\"a\" \"b\";")},
        {"missing value", utf8("\"a\" = ;")},
        {"missing semicolon between entries", utf8("\"a\" = \"b\" \"c\" = \"d\";")},
        {"list value", utf8("\"a\" = (\"b\");")},
        {"dictionary value", utf8("\"a\" = { \"b\" = \"c\"; };")},
        {"data value", utf8("\"a\" = <414243>;")},
        {"unclosed braces", utf8("{ \"a\" = \"b\";")},
        {"text after closing brace", utf8("{ } \"a\" = \"b\";")},
        {"invalid utf-8", QByteArray("\"a\" = \"\xC3\x28\";")},
        {"odd-length utf-16", oddUtf16},
        {"stray character", utf8("\"a\" = \"b\"; #")},
        {"one good entry then garbage", utf8("\"a\" = \"b\"; \"c\" = ")},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(parseStringsFile(bytes).has_value()) << name;
}

// Random and truncated bytes must come back as a value or as absent, never as a
// crash or a read past the end (run under the sanitizers to see the latter).
TEST(StringsFile, SurvivesTruncationAndNoise)
{
    const QByteArray good =
        utf8("/* x */ \"Đã có %@ %@\" = \"%@ %@ already exists\";\n\"a\\U00e0\\101\" = b;\n");
    for (qsizetype n = 0; n <= good.size(); ++n)
        (void)parseStringsFile(good.left(n));
    std::mt19937 random(7);
    const QByteArray alphabet = utf8("\"\\=;/*{}()<>Uu0a \n\xFF\xFE\xC3");
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i)
            bytes.append(alphabet[qsizetype(random() % alphabet.size())]);
        (void)parseStringsFile(bytes);
    }
}

} // namespace
