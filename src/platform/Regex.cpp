// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Regex.h"

#include <unicode/uregex.h>

namespace
{

const UChar* chars(const QString& text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}

Regex::ErrorKind kindOf(UErrorCode code)
{
    switch (code) {
    case U_REGEX_MISMATCHED_PAREN:
        return Regex::ErrorKind::parenthesis;
    case U_REGEX_MISSING_CLOSE_BRACKET:
    case U_REGEX_SET_CONTAINS_STRING:
        return Regex::ErrorKind::set;
    case U_REGEX_BAD_ESCAPE_SEQUENCE:
    case U_REGEX_PROPERTY_SYNTAX:
    case U_REGEX_INVALID_CAPTURE_GROUP_NAME:
        return Regex::ErrorKind::escape;
    case U_REGEX_BAD_INTERVAL:
    case U_REGEX_MAX_LT_MIN:
    case U_REGEX_NUMBER_TOO_BIG:
        return Regex::ErrorKind::repetition;
    case U_REGEX_INVALID_RANGE:
        return Regex::ErrorKind::range;
    case U_REGEX_LOOK_BEHIND_LIMIT:
        return Regex::ErrorKind::lookBehind;
    default:
        return Regex::ErrorKind::syntax;
    }
}

URegularExpression* compile(const QString& pattern, bool ignoreCase, UParseError* where, UErrorCode* status)
{
    return uregex_open(chars(pattern), int32_t(pattern.size()), ignoreCase ? UREGEX_CASE_INSENSITIVE : 0,
                       where, status);
}

} // namespace

struct Regex::Impl {
    URegularExpression* regex = nullptr;
    int groups = 0;
    // The text the matcher points into, held until the next text replaces it: the
    // matcher never looks at freed memory, and needs no second setText per name.
    QString text;
    ~Impl()
    {
        if (regex)
            uregex_close(regex);
    }
};

std::optional<Regex::Error> Regex::check(const QString& pattern)
{
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* regex = compile(pattern, false, &where, &status);
    if (regex)
        uregex_close(regex);
    if (U_SUCCESS(status))
        return std::nullopt;
    // ICU tells the line and the offset within it; a pattern typed in one field has
    // one line, but a pasted one may not.
    qsizetype offset = 0;
    for (int32_t line = 1; line < where.line && offset < pattern.size(); ++offset)
        if (pattern[offset] == u'\n')
            ++line;
    offset = std::min<qsizetype>(pattern.size(), offset + std::max<int32_t>(where.offset, 0));
    return Error{kindOf(status), offset};
}

Regex::Regex(const QString& pattern, bool ignoreCase, const QString& replacement)
    : d(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    d->regex = compile(pattern, ignoreCase, nullptr, &status);
    if (U_FAILURE(status)) {
        if (d->regex)
            uregex_close(d->regex);
        d->regex = nullptr;
        return;
    }
    d->groups = uregex_groupCount(d->regex, &status);

    QString literal;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        const QChar next = i + 1 < replacement.size() ? replacement[i + 1] : QChar();
        if (c == u'$' && next == u'$') {
            literal += u'$';
            ++i;
        } else if (c == u'$' && next >= u'0' && next <= u'9') {
            m_pieces.push_back({std::exchange(literal, {}), next.unicode() - u'0'});
            ++i;
        } else {
            literal += c;
        }
    }
    if (!literal.isEmpty())
        m_pieces.push_back({literal, -1});
}

Regex::~Regex() = default;

bool Regex::isValid() const
{
    return d->regex != nullptr;
}

QString Regex::replaceAll(const QString& text) const
{
    if (!d->regex)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    d->text = text;
    uregex_setText(d->regex, chars(d->text), int32_t(d->text.size()), &status);
    QString out;
    int32_t done = 0;
    bool matched = false;
    while (U_SUCCESS(status) && uregex_findNext(d->regex, &status)) {
        if (!matched)
            out.reserve(text.size() + 16);
        matched = true;
        const int32_t start = uregex_start(d->regex, 0, &status);
        const int32_t end = uregex_end(d->regex, 0, &status);
        if (U_FAILURE(status))
            break;
        out += QStringView(text).sliced(done, start - done);
        for (const Piece& piece : m_pieces) {
            out += piece.literal;
            if (piece.group < 0 || piece.group > d->groups)
                continue;
            const int32_t from = uregex_start(d->regex, piece.group, &status);
            const int32_t to = uregex_end(d->regex, piece.group, &status);
            if (U_SUCCESS(status) && from >= 0)
                out += QStringView(text).sliced(from, to - from);
        }
        done = end;
    }
    if (!matched || U_FAILURE(status))
        return text;
    out += QStringView(text).sliced(done);
    return out;
}
