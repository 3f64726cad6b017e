// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

// Unicode text services, all locale-independent unless they say otherwise. Every one
// of them returns its input shared (no copy) when there is nothing to change, so that
// running them over thousands of plain ASCII names costs next to nothing.
namespace Text
{

// Canonical composition (Normalization Form C).
QString nfc(const QString& text);
// Canonical decomposition (Normalization Form D).
QString nfd(const QString& text);

// Equality under canonical equivalence: a composed "é" equals "e" + U+0301. Letter
// case matters.
bool canonicallyEqual(QStringView a, QStringView b);

// The default (root locale) full case mappings: "straße" upper-cases to "STRASSE".
QString lowercased(const QString& text);
QString uppercased(const QString& text);

// Every combining non-spacing mark removed after canonical decomposition, then
// recomposed: "Ảnh" gives "Anh". Letters that do not decompose (đ, ø) stay.
QString withoutDiacritics(const QString& text);

// Every occurrence of `find`, scanned from the start without overlaps, replaced by
// `with`. Ignoring case compares full case foldings, and matches start and end on
// whole characters. An empty `find` leaves the text alone.
QString replacingOccurrences(const QString& text, const QString& find, const QString& with, bool ignoreCase);

// Leading and trailing white space removed: the space separators (Zs) and the tab.
// Line breaks are kept.
QString trimmedWhitespaces(const QString& text);
bool isWhitespace(char32_t c);

// The length of the text in UTF-8, as it stands: a byte kept escaped in a file name
// (U+DC80..U+DCFF alone, see NativePath) counts as that one byte, any other lone
// surrogate as the three bytes of its replacement character.
qsizetype utf8Length(QStringView text);

// The plain ordering: lexicographic by Unicode scalar values of the composed texts
// (every upper-case ASCII letter before every lower-case one). <0, 0 or >0.
int plainCompare(const QString& a, const QString& b);
// The same for texts already composed.
int codePointCompare(QStringView a, QStringView b);

bool isAscii(QStringView text);

// ASCII letters lower- or upper-cased, every other unit as it is.
inline char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}
inline char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

} // namespace Text

// Capitalisation by a locale's rules: the first letter of each word upper case, the
// rest lower case. Finding words needs a break iterator that is costly to create, so a
// TitleCaser is made once and reused for many texts. Not thread-safe: one per thread.
class TitleCaser
{
public:
    explicit TitleCaser(const char* locale = "vi_VN");
    ~TitleCaser();
    TitleCaser(const TitleCaser&) = delete;
    TitleCaser& operator=(const TitleCaser&) = delete;

    QString operator()(const QString& text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Where the user-perceived characters (extended grapheme clusters) of a text begin:
// "ệ" written as e and two combining marks is one character. Finding them needs a
// break iterator, made once and reused. Not thread-safe: one per thread.
class CharacterBreaks
{
public:
    CharacterBreaks();
    ~CharacterBreaks();
    CharacterBreaks(const CharacterBreaks&) = delete;
    CharacterBreaks& operator=(const CharacterBreaks&) = delete;

    // The offset (in UTF-16 units) of every character's start, then the text's size:
    // one more entry than the text has characters.
    std::vector<qsizetype> boundaries(const QString& text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
