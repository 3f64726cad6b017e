// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Text.h"
#include "TestSupport.h"
#include "platform/Collator.h"
#include "platform/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <string>

using namespace Qt::StringLiterals;

namespace
{

TEST(Text, CaseMappingsAreFullAndLocaleIndependent)
{
    struct Row {
        QString in, lower, upper;
    } rows[] = {
        {u"IMG_0001.Jpg"_s, u"img_0001.jpg"_s, u"IMG_0001.JPG"_s},
        {u"straße"_s, u"straße"_s, u"STRASSE"_s},
        {u"ĐÀ LẠT đà lạt"_s, u"đà lạt đà lạt"_s, u"ĐÀ LẠT ĐÀ LẠT"_s},
        {u"TITLE İ"_s, u"title i\u0307"_s, u"TITLE İ"_s}, // no Turkish rules
        {u"ΟΔΟΣ"_s, u"οδος"_s, u"ΟΔΟΣ"_s},                // final sigma in context
        {QString(), QString(), QString()},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Text::lowercased(row.in), row.lower);
        EXPECT_EQ(Text::uppercased(row.in), row.upper);
    }
}

TEST(Text, TitleCaseByVietnameseWords)
{
    TitleCaser title;
    struct Row {
        QString in, out;
    } rows[] = {
        {u"ảnh đẹp ĐÀ LẠT"_s, u"Ảnh Đẹp Đà Lạt"_s},
        {u"  two  spaces "_s, u"  Two  Spaces "_s},
        {u"iPHONE photo"_s, u"Iphone Photo"_s},
        {QString(), QString()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(title(row.in), row.out); // one caser reused across texts
}

TEST(Text, TitleCaseMatchesIcuWordIteratorOnMixedNames)
{
    // Names made of common characters are title-cased without the break iterator; the
    // result must be exactly ICU's, word boundaries included ("a.b", "1.5", "_x", runs
    // of spaces). Every Latin letter in context, then many random mixes.
    auto icu = [](const QString& text) {
        std::u16string out(size_t(text.size()) * 3 + 8, u'\0');
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strToTitle(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                            reinterpret_cast<const UChar*>(text.utf16()),
                                            int32_t(text.size()), nullptr, "vi_VN", &status);
        EXPECT_TRUE(U_SUCCESS(status));
        return QString::fromUtf16(out.data(), length);
    };
    TitleCaser title("vi_VN");
    for (char32_t c = 0xC0; c <= 0x24F; ++c) {
        const QString letter = QString::fromUcs4(&c, 1);
        for (const QString& text : {letter, u"x"_s + letter + u"Y"_s, letter + u".A b"_s})
            ASSERT_EQ(title(text), icu(text)) << int(c);
    }
    for (char32_t c = 0x1E00; c <= 0x1EFF; ++c) {
        const QString letter = QString::fromUcs4(&c, 1);
        for (const QString& text : {letter, u"x"_s + letter + u"Y"_s})
            ASSERT_EQ(title(text), icu(text)) << int(c);
    }

    const QString alphabet = u"aZmQ09_. . -()+$&[éẢđĐǅǆĸƻǀ'ẞ:ß,İ"_s;
    quint32 seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int n = 0; n < 20000; ++n) {
        QString text;
        const int length = int(next() >> 28); // 0..15
        for (int i = 0; i < length; ++i)
            text += alphabet[int((next() >> 16) % quint32(alphabet.size()))];
        ASSERT_EQ(title(text), icu(text)) << text.toStdString();
    }
}

TEST(Text, CompositionAndCanonicalEquality)
{
    const QString composed = u"Nguy\u1EC5n"_s;
    const QString decomposed = u"Nguye\u0302\u0303n"_s;
    EXPECT_EQ(Text::nfc(decomposed), composed);
    EXPECT_EQ(Text::nfd(composed), decomposed);
    EXPECT_TRUE(Text::canonicallyEqual(composed, decomposed));
    EXPECT_FALSE(Text::canonicallyEqual(composed, u"nguy\u1EC5n"_s));
    EXPECT_FALSE(Text::canonicallyEqual(u"e"_s, u"\u00E9"_s));
    // Marks in a different order that mean the same thing.
    EXPECT_TRUE(Text::canonicallyEqual(u"a\u0323\u0302"_s, u"a\u0302\u0323"_s));
    // Half composed: a letter that is composed on its own, with a mark that joins it.
    EXPECT_TRUE(Text::canonicallyEqual(u"Vi\u1EC7t"_s, u"Vi\u00EA\u0323t"_s));
    EXPECT_FALSE(Text::canonicallyEqual(u"Vi\u1EC7t"_s, u"Vi\u1EC5t"_s));
}

TEST(Text, DiacriticsRemovedCaseKept)
{
    struct Row {
        QString in, out;
    } rows[] = {
        {u"Ảnh đẹp"_s, u"Anh đep"_s}, // the stroked d is a letter of its own here
        {u"ĂÂÊÔƠƯ ăâêôơư ỳýỷỹỵ"_s, u"AAEOOU aaeoou yyyyy"_s},
        {u"Nguye\u0302\u0303n"_s, u"Nguyen"_s},
        {u"ñ ü ø"_s, u"n u ø"_s},
        {u"plain 123 -_."_s, u"plain 123 -_."_s},
        {QString(), QString()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Text::withoutDiacritics(row.in), row.out);
}

TEST(Text, Replacement)
{
    struct Row {
        QString text, find, with;
        bool ignoreCase;
        QString out;
    } rows[] = {
        {u"IMG_img_Img"_s, u"img"_s, u"x"_s, true, u"x_x_x"_s},
        {u"IMG_img_Img"_s, u"img"_s, u"x"_s, false, u"IMG_x_Img"_s},
        {u"aaaa"_s, u"aa"_s, u"a"_s, true, u"aa"_s}, // no overlaps, left to right
        {u"ĐÀ lạt Đà Lạt"_s, u"đà lạt"_s, u"X"_s, true, u"X X"_s},
        {u"Đa lat"_s, u"đà"_s, u"X"_s, true, u"Đa lat"_s}, // accents always count
        {u"STRASSE"_s, u"straße"_s, u"x"_s, true, u"x"_s}, // full case folding
        {u"ß"_s, u"s"_s, u"x"_s, true, u"ß"_s},            // never half a character
        {u"a\U0001F600b"_s, u"\U0001F600"_s, u"-"_s, true, u"a-b"_s},
        {u"abc"_s, QString(), u"x"_s, true, u"abc"_s},
        {u"abc"_s, u"ABC"_s, QString(), true, QString()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Text::replacingOccurrences(row.text, row.find, row.with, row.ignoreCase), row.out)
            << row.text.toStdString() << " / " << row.find.toStdString();
}

TEST(Text, ReplacementOfPlainTextInLatinNamesMatchesFullFolding)
{
    // A plain search text in Latin names takes a shorter road than full case folding;
    // both must agree. A trailing "ẟ" (which folds to itself) sends the same text down
    // the long road without changing what can match.
    const QString alphabet = u"aAbBsSkK_ .éÉảẢđĐơƠưỨßſİK"_s;
    const QStringList finds = {u"a"_s, u"AB"_s, u"s"_s, u"ss"_s, u"K"_s, u"i"_s, u"b_"_s, u"A A"_s};
    quint32 seed = 777;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int n = 0; n < 20000; ++n) {
        QString text;
        const int length = int(next() >> 28);
        for (int i = 0; i < length; ++i)
            text += alphabet[int((next() >> 16) % quint32(alphabet.size()))];
        const QString& find = finds[int((next() >> 16) % quint32(finds.size()))];
        const QString shortRoad = Text::replacingOccurrences(text, find, u"<>"_s, true);
        const QString longRoad = Text::replacingOccurrences(text + u"ẟ"_s, find, u"<>"_s, true);
        ASSERT_EQ(shortRoad + u"ẟ"_s, longRoad) << text.toStdString() << " / " << find.toStdString();
    }
}

TEST(Text, TrimmingAndLength)
{
    EXPECT_EQ(Text::trimmedWhitespaces(u" \t\u00A0\u3000a b\u2003 "_s), u"a b"_s);
    EXPECT_EQ(Text::trimmedWhitespaces(u"\na\r\n"_s), u"\na\r\n"_s); // line breaks stay
    EXPECT_EQ(Text::trimmedWhitespaces(u" \t "_s), QString());

    EXPECT_EQ(Text::utf8Length(u"abc"_s), 3);
    EXPECT_EQ(Text::utf8Length(u"\u00E9"_s), 2);
    EXPECT_EQ(Text::utf8Length(u"e\u0301"_s), 3); // as it stands, not recomposed
    EXPECT_EQ(Text::utf8Length(u"\u1EBF"_s), 3);
    EXPECT_EQ(Text::utf8Length(u"\U0001F600"_s), 4);
    EXPECT_EQ(Text::utf8Length(QString(QChar(0xD800))), 3);
}

TEST(Text, PlainOrderIsByScalarValuesOfComposedTexts)
{
    EXPECT_LT(Text::plainCompare(u"B"_s, u"a"_s), 0);
    EXPECT_LT(Text::plainCompare(u"10"_s, u"9"_s), 0);
    EXPECT_EQ(Text::plainCompare(u"\u00E9"_s, u"e\u0301"_s), 0);
    // UTF-16 units would put the surrogate pair first.
    EXPECT_LT(Text::plainCompare(u"\uFF21"_s, u"\U0001F600"_s), 0);
}

TEST(NameCollator, FileManagerOrder)
{
    NameCollator collator(u"en_US"_s);
    EXPECT_LT(collator.compare(u"img2.jpg"_s, u"img10.jpg"_s), 0);
    EXPECT_LT(collator.compare(u"Apple.jpg"_s, u"banana.jpg"_s), 0);
    EXPECT_EQ(collator.compare(u"IMG1.jpg"_s, u"img01.jpg"_s), 0);
    EXPECT_NE(collator.compare(u"e.jpg"_s, u"\u00E9.jpg"_s), 0); // accents count
    EXPECT_EQ(collator.compare(u"e\u0301.jpg"_s, u"\u00E9.jpg"_s), 0);
    EXPECT_LT(collator.sortKey(u"img2"_s), collator.sortKey(u"IMG10"_s));
    EXPECT_EQ(collator.sortKey(u"IMG1"_s), collator.sortKey(u"img1"_s));

    // The user's locale must still sort numerically even under the C locale, where
    // Qt's own collator silently drops that.
    NameCollator user;
    EXPECT_LT(user.compare(u"img2.jpg"_s, u"img10.jpg"_s), 0);
}

TEST(JsonText, StringsAreEscapedWhereverTheyFallInARun)
{
    struct Row {
        QString text;
        QByteArray json;
    } rows[] = {
        {u""_s, R"("")"},
        {u"/tmp/a b.txt"_s, R"("/tmp/a b.txt")"},
        {u"\"a\\b\""_s, R"("\"a\\b\"")"},
        {u"x\n\ty\r\u0001"_s, R"("x\n\ty\r\u0001")"},
        {u"\u1EA2nh \U0001F600.jpg"_s, "\"\xe1\xba\xa2nh \xf0\x9f\x98\x80.jpg\""},
        {u"caf"_s + QChar(0xDCE9) + u".txt"_s, R"("caf\udce9.txt")"},
    };
    for (const Row& row : rows) {
        QByteArray out = "[";
        appendJsonString(out, row.text);
        EXPECT_EQ(out.mid(1), row.json) << row.json.toStdString();
        out += ']';
        if (row.text.contains(QChar(0xDCE9)))
            continue; // a lone surrogate: Qt's reader does not give it back
        EXPECT_EQ(QJsonDocument::fromJson(out).array().at(0).toString(), row.text) << row.json.toStdString();
    }
}

} // namespace
