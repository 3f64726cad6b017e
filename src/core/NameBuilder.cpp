// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NameBuilder.h"

#include "core/RenameEngine.h"
#include "platform/DateFormat.h"
#include "platform/Regex.h"
#include "platform/Text.h"

#include <QStringBuilder>

#include <algorithm>
#include <utility>

// Keeps a reference to `rules`, which must outlive the builder and stay unchanged: later calls
// read its flags again and count on the helpers made here for them.
NameBuilder::NameBuilder(const RenameRules& rules)
    : m_rules(rules), m_find(Text::nfc(rules.find)), m_replace(Text::nfc(rules.replace))
{
    if (rules.useDateName) {
        const QString pattern = rules.dateFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : rules.dateFormat;
        m_dates = std::make_unique<DateFormatter>(pattern);
    }
    if (rules.caseStyle == CaseStyle::title)
        m_titles = std::make_unique<TitleCaser>("vi_VN");
    // Names are composed before they are searched, so the pattern is too: typed
    // composed or not, it finds a name stored either way.
    if (rules.useRegex && !rules.find.isEmpty())
        m_regex = std::make_unique<Regex>(m_find, !rules.matchCase, m_replace);
    // With nothing to insert or delete, `m_characters` stays null, which positionEdited() takes as
    // its sign to return the name untouched.
    if (!rules.insertText.isEmpty() || rules.deleteCount > 0) {
        m_characters = std::make_unique<CharacterBreaks>();
        m_insert = Text::nfc(rules.insertText);
    }
    m_newExtension = Text::nfc(rules.newExtension);
    // Only one dot is dropped, as newName() puts its own before the extension: ".jpg" is kept as
    // "jpg".
    if (m_newExtension.startsWith(u'.'))
        m_newExtension.remove(0, 1);
}

// Defined here because unique_ptr needs the complete types to delete them, and the header only
// declares them.
NameBuilder::~NameBuilder() = default;

// A negative position counts as 0. Start 8, step 2, position 3 and 3 digits make 14, written
// "014".
QString NameBuilder::numberText(qint64 start, qint64 position, qint64 digits, qint64 step)
{
    // 128 bits hold every start + step * position exactly: |step * position| < 2^126.
    const __int128 value = __int128(start) + __int128(step) * __int128(std::max<qint64>(position, 0));
    const bool negative = value < 0;
    unsigned __int128 magnitude = negative ? (unsigned __int128)(-value) : (unsigned __int128)value;

    // The magnitude stays below 2^127, so it has at most 39 digits.
    char digitsBuffer[48];
    int length = 0;
    // The body runs at least once, so that 0 yields one digit. Digits are stored lowest first and
    // read backwards below.
    do {
        digitsBuffer[length++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    const qsizetype width = std::clamp<qint64>(digits, 1, 12);
    // The minus sign takes up one place of the width: -5 in 3 digits is "-05". A number wider than
    // the width is never cut.
    const qsizetype zeros = std::max<qsizetype>(0, width - length - (negative ? 1 : 0));
    QString text;
    text.reserve(zeros + length + 1);
    if (negative)
        text += u'-';
    text += QString(zeros, u'0');
    while (length > 0)
        text += QLatin1Char(digitsBuffer[--length]);
    return text;
}

// With a date in use the stem is dropped entirely, so files whose dates format alike start from
// the same base.
QString NameBuilder::baseName(const RenameFile& file, QStringView stem) const
{
    QString base = m_dates ? m_dates->format(file.date) : stem.toString();
    return Text::nfc(base);
}

QString NameBuilder::replaced(const QString& text) const
{
    if (m_rules.find.isEmpty())
        return text;
    if (m_rules.useRegex)
        return m_regex->replaceAll(text);
    return Text::replacingOccurrences(text, m_find, m_replace, !m_rules.matchCase);
}

namespace
{

// The character boundary a position names, clamped to the name.
qsizetype boundaryAt(const TextPosition& at, qsizetype characters)
{
    const qint64 n = characters;
    // Clamped before the subtraction, so that `n - offset` can't overflow for an extreme offset.
    // With 5 characters, offset 2 from the end gives 3, and offset -1 from the end gives 6, which
    // the second clamp brings back to 5.
    const qint64 offset = std::clamp<qint64>(at.offset, -n, n);
    return qsizetype(std::clamp<qint64>(at.fromEnd ? n - offset : offset, 0, n));
}

} // namespace

// Deletion first, then insertion, so that what is inserted is never what is deleted.
QString NameBuilder::positionEdited(QString name) const
{
    if (!m_characters)
        return name;
    QString out = std::move(name);
    if (m_rules.deleteCount > 0) {
        // Holds one entry more than there are characters, the last being the end of the text, so
        // that `to` may equal `characters`. Deleting 4 from boundary 3 of "abcde" stops at 5 and
        // leaves "abc".
        const std::vector<qsizetype> starts = m_characters->boundaries(out);
        const qsizetype characters = qsizetype(starts.size()) - 1;
        const qsizetype from = boundaryAt(m_rules.deleteAt, characters);
        const qsizetype to = qsizetype(std::min<qint64>(qint64(from) + m_rules.deleteCount, characters));
        out.remove(starts[size_t(from)], starts[size_t(to)] - starts[size_t(from)]);
    }
    if (!m_insert.isEmpty()) {
        // Asked again because a deletion moves the boundaries; the insert position counts in the
        // shortened name. "abcde" without its first 2 characters, with "X" inserted at 1, becomes
        // "cXde".
        const std::vector<qsizetype> starts = m_characters->boundaries(out);
        const qsizetype at = boundaryAt(m_rules.insertAt, qsizetype(starts.size()) - 1);
        out.insert(starts[size_t(at)], m_insert);
    }
    return out;
}

// Removal wins over a new extension, and lower-casing applies to a typed extension as well as to
// the current one.
QString NameBuilder::extension(QStringView current) const
{
    if (m_rules.removeExtension)
        return {};
    QString ext = m_newExtension.isEmpty() ? current.toString() : m_newExtension;
    if (m_rules.lowercaseExtension)
        ext = Text::lowercased(ext);
    return ext;
}

QString NameBuilder::withNumber(QString base, qint64 position) const
{
    if (!m_rules.numbering)
        return base;
    QString number = numberText(m_rules.numberStart, position, m_rules.numberDigits, m_rules.numberStep);
    switch (m_rules.numberPosition) {
    case NumberPosition::after:
        return base % m_rules.numberSeparator % number;
    case NumberPosition::before:
        return number % m_rules.numberSeparator % base;
    // Everything built so far is discarded, the date and the inserted text included; only a prefix
    // and suffix can still join the number.
    case NumberPosition::replace:
        return number;
    }
    return base;
}

QString NameBuilder::cased(const QString& name) const
{
    switch (m_rules.caseStyle) {
    case CaseStyle::keep:
        return name;
    case CaseStyle::lower:
        return Text::lowercased(name);
    case CaseStyle::upper:
        return Text::uppercased(name);
    case CaseStyle::title:
        // `m_titles` exists only when the constructor saw this same style.
        return (*m_titles)(name);
    }
    return name;
}

// The steps run in a fixed order, each on the result of the one before: date or stem, find and
// replace, delete and insert, number, prefix and suffix, case, accents, spaces, trimming. The
// extension is joined last, so none of the steps after find and replace touch it.
QString NameBuilder::newName(const RenameFile& file, qint64 position) const
{
    const QStringView current = file.url.lastPathComponentView();
    QString base = baseName(file, FileUrl::stemView(current));
    QStringView ext = FileUrl::extensionView(current);
    QString changedExt; // holds the extension that find and replace made
    switch (m_rules.findScope) {
    case FindScope::name:
        base = replaced(base);
        break;
    case FindScope::extension:
        changedExt = replaced(Text::nfc(ext.toString()));
        // `ext` is only a view, so `changedExt` lives outside the switch and must not be modified
        // after this.
        ext = changedExt;
        break;
    case FindScope::both: {
        // The whole name is searched, then split again where its last dot now is.
        const QString whole = !m_dates        ? Text::nfc(current.toString())
                              : ext.isEmpty() ? base
                                              : QString(base % u'.' % ext);
        changedExt = replaced(whole);
        base = FileUrl::stemView(changedExt).toString();
        ext = FileUrl::extensionView(changedExt);
        break;
    }
    }
    // Handed on, not copied: a second owner of the text would make the appends below
    // copy it.
    QString name = withNumber(positionEdited(std::move(base)), position);
    // Added after the number, so they stay outermost, and before casing, so they are cased too.
    if (!m_rules.prefix.isEmpty() || !m_rules.suffix.isEmpty())
        name = m_rules.prefix % name % m_rules.suffix;
    name = cased(name);
    if (m_rules.removeAccents)
        name = withoutVietnameseAccents(name);
    if (m_rules.spaces != SpaceStyle::keep && name.contains(u' '))
        name.replace(u' ', m_rules.spaces == SpaceStyle::dash ? u'-' : u'_');
    // Trimming follows the replacement of spaces: with underscores, " a" has already become "_a"
    // and keeps its first character.
    name = Text::trimmedWhitespaces(name);

    if (ext.isEmpty() && m_newExtension.isEmpty())
        return name;
    // The extension stays as it is here, so it is appended straight from the view without a string
    // of its own.
    if (!m_rules.removeExtension && !m_rules.lowercaseExtension && m_newExtension.isEmpty()) {
        name.reserve(name.size() + 1 + ext.size());
        name += u'.';
        name += ext;
        return name;
    }
    const QString extText = extension(ext);
    // An extension that was removed leaves no trailing dot.
    if (extText.isEmpty())
        return name;
    name.reserve(name.size() + 1 + extText.size());
    name += u'.';
    name += extText;
    return name;
}
