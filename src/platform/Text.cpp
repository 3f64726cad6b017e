// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Text.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

const UChar* chars(const QString& text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}
const UChar* chars(QStringView text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}

// Runs an ICU string function that writes into a caller's buffer, growing the buffer
// once when ICU reports the length it needs. Failures give the input back unchanged:
// a name must never vanish because of a mapping error.
template <typename F> QString mapped(const QString& text, F&& write)
{
    QString out(text.size() + 16, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = write(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(length);
        status = U_ZERO_ERROR;
        length = write(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
    }
    if (U_FAILURE(status))
        return text;
    out.resize(length);
    return out;
}

const UNormalizer2* nfcInstance()
{
    UErrorCode status = U_ZERO_ERROR;
    static const UNormalizer2* instance = unorm2_getNFCInstance(&status);
    return instance;
}

const UNormalizer2* nfdInstance()
{
    UErrorCode status = U_ZERO_ERROR;
    static const UNormalizer2* instance = unorm2_getNFDInstance(&status);
    return instance;
}

// Whether the text is certainly composed as it stands (ICU's quick check says yes all
// the way); a "maybe" counts as no.
bool surelyComposed(QStringView text)
{
    const UNormalizer2* form = nfcInstance();
    if (!form)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t done = unorm2_spanQuickCheckYes(form, chars(text), int32_t(text.size()), &status);
    return U_SUCCESS(status) && done == text.size();
}

QString normalized(const QString& text, const UNormalizer2* form)
{
    if (!form || Text::isAscii(text))
        return text;
    UErrorCode status = U_ZERO_ERROR;
    int32_t done = unorm2_spanQuickCheckYes(form, chars(text), int32_t(text.size()), &status);
    if (U_SUCCESS(status) && done == text.size())
        return text;
    return mapped(text, [&](UChar* dest, int32_t capacity, UErrorCode* s) {
        return unorm2_normalize(form, chars(text), int32_t(text.size()), dest, capacity, s);
    });
}

bool hasAsciiUpper(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            return true;
    return false;
}

bool hasAsciiLower(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            return true;
    return false;
}

// Full case folding of one character, appended to `out`.
void appendFolded(char32_t c, std::u16string& out)
{
    if (c < 0x80) {
        out.push_back(Text::asciiLower(char16_t(c)));
        return;
    }
    UChar in[2];
    int32_t inLength = 0;
    U16_APPEND_UNSAFE(in, inLength, c);
    UChar folded[8];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strFoldCase(folded, 8, in, inLength, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        out.append(reinterpret_cast<const char16_t*>(in), size_t(inLength));
    else
        out.append(reinterpret_cast<const char16_t*>(folded), size_t(length));
}

// The text with `with` in place of each match that `nextMatch` finds, in order and
// without overlaps. nextMatch() gives the next match as [start, end) indices of the
// text, or nothing when there are no more. The text itself when nothing matched.
template <typename NextMatch>
QString replacedMatches(const QString& text, const QString& with, NextMatch&& nextMatch)
{
    QString out;
    qsizetype copied = 0; // text consumed so far
    bool replaced = false;
    while (const std::optional<std::pair<qsizetype, qsizetype>> match = nextMatch()) {
        out += QStringView(text).mid(copied, match->first - copied);
        out += with;
        copied = match->second;
        replaced = true;
    }
    if (!replaced)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// The case-insensitive replacement: the text is folded character by character while
// remembering where each character's folding starts, the folded `find` is searched in
// it, and a hit counts only when it covers whole characters of the original.
QString replaceIgnoringCase(const QString& text, const QString& find, const QString& with)
{
    // Reused between calls: a plan runs this for every name of the list.
    thread_local std::u16string foldedFind;
    thread_local std::u16string folded;
    thread_local std::vector<qsizetype> origin; // folded index -> original index of its character
    thread_local std::vector<char> starts;      // folded index begins a character's folding
    foldedFind.clear();
    folded.clear();
    origin.clear();
    starts.clear();

    for (qsizetype i = 0; i < find.size();) {
        char32_t c;
        U16_NEXT(chars(find), i, find.size(), c);
        appendFolded(c, foldedFind);
    }
    if (foldedFind.empty())
        return text;

    for (qsizetype i = 0; i < text.size();) {
        qsizetype at = i;
        char32_t c;
        U16_NEXT(chars(text), i, text.size(), c);
        size_t before = folded.size();
        appendFolded(c, folded);
        for (size_t k = before; k < folded.size(); ++k) {
            origin.push_back(at);
            starts.push_back(k == before ? 1 : 0);
        }
    }
    origin.push_back(text.size());
    starts.push_back(true);

    size_t from = 0; // in the folded text
    return replacedMatches(text, with, [&]() -> std::optional<std::pair<qsizetype, qsizetype>> {
        while (from < folded.size()) {
            const size_t hit = folded.find(foldedFind, from);
            if (hit == std::u16string::npos)
                break;
            const size_t end = hit + foldedFind.size();
            if (!starts[hit] || !starts[end]) {
                from = hit + 1;
                continue;
            }
            from = end;
            return std::pair{origin[hit], origin[end]};
        }
        return std::nullopt;
    });
}

// Whether no character of the text folds to anything with an ASCII letter in it, so
// that an ASCII search text can only ever match within its ASCII characters: plain
// ASCII, the Latin letters (the Vietnamese ones included) and the combining marks,
// without the few that fold to plain letters (ß, İ, ŉ, ſ, ǰ, ẖ…ẞ).
bool foldsApartFromAscii(const QString& text)
{
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80 || (c >= 0x300 && c <= 0x36F))
            continue;
        if (c >= 0xC0 && c <= 0x24F) {
            if (c == 0xDF || c == 0x130 || c == 0x149 || c == 0x17F || c == 0x1F0)
                return false;
            continue;
        }
        if (c >= 0x1E00 && c <= 0x1EFF && !(c >= 0x1E96 && c <= 0x1E9F))
            continue;
        return false;
    }
    return true;
}

// The case-insensitive replacement of an ASCII `find` in a text that folds apart from
// ASCII: every match lies within ASCII characters, whose folding is their lower case.
QString replaceAsciiIgnoringCase(const QString& text, const QString& find, const QString& with)
{
    const qsizetype size = text.size();
    const qsizetype length = find.size();
    qsizetype from = 0;
    return replacedMatches(text, with, [&]() -> std::optional<std::pair<qsizetype, qsizetype>> {
        for (qsizetype i = from; i + length <= size; ++i) {
            qsizetype k = 0;
            while (k < length &&
                   Text::asciiLower(text[i + k].unicode()) == Text::asciiLower(find[k].unicode()))
                ++k;
            if (k == length) {
                from = i + length;
                return std::pair{i, from};
            }
        }
        return std::nullopt;
    });
}

} // namespace

namespace Text
{

bool isAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

QString nfc(const QString& text)
{
    return normalized(text, nfcInstance());
}
QString nfd(const QString& text)
{
    return normalized(text, nfdInstance());
}

bool canonicallyEqual(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    if (isAscii(a) && isAscii(b))
        return false;
    // Two composed texts are equivalent only as they stand: no copies for the common case.
    if (surelyComposed(a) && surelyComposed(b))
        return false;
    return nfc(a.toString()) == nfc(b.toString());
}

QString lowercased(const QString& text)
{
    if (isAscii(text))
        return hasAsciiUpper(text) ? text.toLower() : text;
    return mapped(text, [&](UChar* dest, int32_t capacity, UErrorCode* status) {
        return u_strToLower(dest, capacity, chars(text), int32_t(text.size()), "", status);
    });
}

QString uppercased(const QString& text)
{
    if (isAscii(text))
        return hasAsciiLower(text) ? text.toUpper() : text;
    return mapped(text, [&](UChar* dest, int32_t capacity, UErrorCode* status) {
        return u_strToUpper(dest, capacity, chars(text), int32_t(text.size()), "", status);
    });
}

QString withoutDiacritics(const QString& text)
{
    if (isAscii(text))
        return text;
    const QString decomposed = nfd(text);
    const char16_t* source = reinterpret_cast<const char16_t*>(decomposed.utf16());
    const qsizetype size = decomposed.size();
    QString kept(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(kept.data());
    qsizetype length = 0;
    bool dropped = false;
    for (qsizetype i = 0; i < size;) {
        // No character below U+0300 is a combining mark.
        if (source[i] < 0x300) {
            out[length++] = source[i++];
            continue;
        }
        qsizetype at = i;
        char32_t c;
        U16_NEXT(source, i, size, c);
        if (u_charType(UChar32(c)) == U_NON_SPACING_MARK) {
            dropped = true;
            continue;
        }
        while (at < i)
            out[length++] = source[at++];
    }
    if (!dropped)
        return nfc(text);
    kept.truncate(length);
    return nfc(kept);
}

QString replacingOccurrences(const QString& text, const QString& find, const QString& with, bool ignoreCase)
{
    if (find.isEmpty() || text.isEmpty())
        return text;
    if (!ignoreCase || (isAscii(text) && isAscii(find))) {
        if (!text.contains(find, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive))
            return text;
        QString out = text;
        return out.replace(find, with, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
    if (isAscii(find) && foldsApartFromAscii(text))
        return replaceAsciiIgnoringCase(text, find, with);
    return replaceIgnoringCase(text, find, with);
}

bool isWhitespace(char32_t c)
{
    return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

QString trimmedWhitespaces(const QString& text)
{
    const UChar* s = chars(text);
    const qsizetype size = text.size();
    qsizetype begin = 0;
    while (begin < size) {
        qsizetype next = begin;
        char32_t c;
        U16_NEXT(s, next, size, c);
        if (!isWhitespace(c))
            break;
        begin = next;
    }
    qsizetype end = size;
    while (end > begin) {
        qsizetype previous = end;
        char32_t c;
        U16_PREV(s, 0, previous, c);
        if (!isWhitespace(c))
            break;
        end = previous;
    }
    if (begin == 0 && end == size)
        return text;
    return text.mid(begin, end - begin);
}

qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        // A byte of a name that is not UTF-8 (U+DC80-U+DCFF) is kept as it was: one byte.
        if (c < 0x80 || (c >= 0xDC80 && c <= 0xDCFF))
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

int codePointCompare(QStringView a, QStringView b)
{
    return u_strCompare(chars(a), int32_t(a.size()), chars(b), int32_t(b.size()), true);
}

int plainCompare(const QString& a, const QString& b)
{
    return codePointCompare(nfc(a), nfc(b));
}

} // namespace Text

namespace
{

// Word-break classes of the characters that names are mostly made of, for which the
// word rules, the case mappings and the letter categories are simple enough to title
// case without the break iterator. Anything else goes to ICU.
enum class WordClass : quint8 { other, letter, digit, joiner, midNumLet, space, unsupported };

WordClass wordClassOf(char16_t c)
{
    if (c < 0x80) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            return WordClass::letter;
        if (c >= u'0' && c <= u'9')
            return WordClass::digit;
        switch (c) {
        case u'_':
            return WordClass::joiner;
        case u'.':
            return WordClass::midNumLet;
        case u' ':
            return WordClass::space;
        // Quotes, colons, commas and semicolons join words in some contexts.
        case u'\'':
        case u'"':
        case u':':
        case u',':
        case u';':
            return WordClass::unsupported;
        default:
            break;
        }
        return c < 0x20 || c == 0x7F ? WordClass::unsupported : WordClass::other;
    }
    // Latin-1 letters, Latin Extended-A and -B, and Latin Extended Additional (the
    // Vietnamese letters), without the few whose full case mappings are more than one
    // character (ß, İ, ŉ, ǰ, ẖ…ẚ) and the signs × and ÷.
    if (c >= 0xC0 && c <= 0x24F)
        return c == 0xD7 || c == 0xF7 || c == 0xDF || c == 0x130 || c == 0x149 || c == 0x1F0
                   ? WordClass::unsupported
                   : WordClass::letter;
    if (c >= 0x1E00 && c <= 0x1EFF)
        return c >= 0x1E96 && c <= 0x1E9F ? WordClass::unsupported : WordClass::letter;
    return WordClass::unsupported;
}

bool isWordy(WordClass c)
{
    return c == WordClass::letter || c == WordClass::digit;
}

// The word boundaries of Unicode's text segmentation, restricted to the classes above:
// letters and digits run together, "_" joins them, "." joins letters to letters and
// digits to digits, spaces stay together, and everything else stands alone.
bool breaksBefore(const WordClass* cls, qsizetype i, qsizetype size)
{
    const WordClass a = cls[i - 1];
    const WordClass b = cls[i];
    if (a == WordClass::space && b == WordClass::space)
        return false;
    if (isWordy(a) && isWordy(b))
        return false;
    if ((isWordy(a) || a == WordClass::joiner) && b == WordClass::joiner)
        return false;
    if (a == WordClass::joiner && isWordy(b))
        return false;
    if (b == WordClass::midNumLet && i + 1 < size && isWordy(a) && cls[i + 1] == a)
        return false;
    if (a == WordClass::midNumLet && i >= 2 && isWordy(b) && cls[i - 2] == b)
        return false;
    return true;
}

// Title case of a text made only of the classes above: in each word the first letter
// or digit takes its title case and the letters after it their lower case, as ICU does
// with a word iterator. False when the text holds anything else.
bool simpleTitleCase(const QString& text, QString& out)
{
    const qsizetype size = text.size();
    constexpr qsizetype kLongest = 256;
    if (size > kLongest)
        return false;
    WordClass cls[kLongest];
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < size; ++i) {
        cls[i] = wordClassOf(in[i]);
        if (cls[i] == WordClass::unsupported)
            return false;
    }
    out = QString(size, Qt::Uninitialized);
    char16_t* dest = reinterpret_cast<char16_t*>(out.data());
    bool titled = false;
    for (qsizetype i = 0; i < size; ++i) {
        if (i > 0 && breaksBefore(cls, i, size))
            titled = false;
        const char16_t c = in[i];
        if (!isWordy(cls[i])) {
            dest[i] = c;
        } else if (titled) {
            dest[i] = c < 0x80 ? Text::asciiLower(c) : char16_t(u_tolower(c));
        } else {
            dest[i] = c < 0x80 ? Text::asciiUpper(c) : char16_t(u_totitle(c));
            titled = true;
        }
    }
    return true;
}

} // namespace

struct TitleCaser::Impl {
    std::string locale;
    UBreakIterator* words = nullptr;
    // Languages with case rules of their own (Dutch "ij", Turkish, Lithuanian, Greek,
    // Armenian) always go through ICU.
    bool simpleWords = false;
};

TitleCaser::TitleCaser(const char* locale) : d(std::make_unique<Impl>())
{
    d->locale = locale;
    const std::string language = d->locale.substr(0, d->locale.find_first_of("_-@"));
    d->simpleWords = language.empty() || language == "vi" || language == "en" || language == "root";
    UErrorCode status = U_ZERO_ERROR;
    d->words = ubrk_open(UBRK_WORD, locale, nullptr, 0, &status);
    if (U_FAILURE(status))
        d->words = nullptr;
}

TitleCaser::~TitleCaser()
{
    if (d->words)
        ubrk_close(d->words);
}

QString TitleCaser::operator()(const QString& text) const
{
    if (text.isEmpty())
        return text;
    QString simple;
    if (d->simpleWords && simpleTitleCase(text, simple))
        return simple;
    return mapped(text, [&](UChar* dest, int32_t capacity, UErrorCode* status) {
        return u_strToTitle(dest, capacity, chars(text), int32_t(text.size()), d->words, d->locale.c_str(),
                            status);
    });
}

struct CharacterBreaks::Impl {
    UBreakIterator* characters = nullptr;
};

CharacterBreaks::CharacterBreaks() : d(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    d->characters = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status))
        d->characters = nullptr;
}

CharacterBreaks::~CharacterBreaks()
{
    if (d->characters)
        ubrk_close(d->characters);
}

std::vector<qsizetype> CharacterBreaks::boundaries(const QString& text) const
{
    std::vector<qsizetype> out;
    out.reserve(size_t(text.size()) + 1);
    // Printable ASCII is one character a unit; only CR LF would join two.
    if (Text::isAscii(text) && !text.contains(u'\r')) {
        for (qsizetype i = 0; i <= text.size(); ++i)
            out.push_back(i);
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    if (d->characters)
        ubrk_setText(d->characters, chars(text), int32_t(text.size()), &status);
    if (!d->characters || U_FAILURE(status)) {
        // No iterator to be had: whole code points, never half a surrogate pair.
        for (qsizetype i = 0; i < text.size(); ++i)
            if (!text[i].isLowSurrogate() || i == 0 || !text[i - 1].isHighSurrogate())
                out.push_back(i);
        out.push_back(text.size());
        return out;
    }
    for (int32_t at = ubrk_first(d->characters); at != UBRK_DONE; at = ubrk_next(d->characters))
        out.push_back(at);
    ubrk_setText(d->characters, u"", 0, &status);
    if (out.empty() || out.back() != text.size())
        out.push_back(text.size());
    return out;
}
