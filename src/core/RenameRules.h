// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstddef>
#include <optional>
#include <tuple>

enum class CaseStyle { keep, lower, upper, title };
enum class SpaceStyle { keep, dash, underscore };
enum class NumberPosition { after, before, replace };
enum class SortOrder { added, name, date };
// What find and replace look at: the name without its extension, the extension, or
// the whole file name.
enum class FindScope { name, extension, both };

// A place between the characters of a name: `offset` characters after its start, or
// before its end when `fromEnd` ("end" is 0 from the end).
struct TextPosition {
    qint64 offset = 0;
    bool fromEnd = false;
    friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// Each option value has an ASCII id, optionId(), which rules files, the command line
// and scripts use, and a Vietnamese label, optionLabel(), which is the key its text in
// the interface language, title(), is looked up under. Rules files written with the
// labels still mean what they said.
template <typename E> struct Option;

template <> struct Option<CaseStyle> {
    static constexpr std::array allCases{CaseStyle::keep, CaseStyle::lower, CaseStyle::upper,
                                         CaseStyle::title};
};
template <> struct Option<SpaceStyle> {
    static constexpr std::array allCases{SpaceStyle::keep, SpaceStyle::dash, SpaceStyle::underscore};
};
template <> struct Option<NumberPosition> {
    static constexpr std::array allCases{NumberPosition::after, NumberPosition::before,
                                         NumberPosition::replace};
};
template <> struct Option<SortOrder> {
    static constexpr std::array allCases{SortOrder::added, SortOrder::name, SortOrder::date};
};
template <> struct Option<FindScope> {
    static constexpr std::array allCases{FindScope::name, FindScope::extension, FindScope::both};
};

// "keep", "lower", "upper", "title"; "keep", "dash", "underscore"; "after", "before",
// "replace"; "added", "name", "date"; "name", "extension", "both".
QLatin1StringView optionId(CaseStyle);
QLatin1StringView optionId(SpaceStyle);
QLatin1StringView optionId(NumberPosition);
QLatin1StringView optionId(SortOrder);
QLatin1StringView optionId(FindScope);

QString optionLabel(CaseStyle);
QString optionLabel(SpaceStyle);
QString optionLabel(NumberPosition);
QString optionLabel(SortOrder);
QString optionLabel(FindScope);

template <typename E> QString title(E value); // L(optionLabel(value)); defined for the option types

// The value whose id is `text` in any letter case, or whose Vietnamese label is
// exactly `text`; nothing otherwise (no trimming).
template <typename E> std::optional<E> optionFromText(const QString& text)
{
    for (E value : Option<E>::allCases)
        if (text.compare(optionId(value), Qt::CaseInsensitive) == 0 || text == optionLabel(value))
            return value;
    return std::nullopt;
}

// How every file of the list gets its new name. A plain value: the panel replaces it
// whole on every edit.
struct RenameRules {
    QString find;
    QString replace;
    bool matchCase = false;
    QString prefix;
    QString suffix;
    bool useDateName = false;
    QString dateFormat = QStringLiteral("yyyy-MM-dd HH.mm.ss");
    bool numbering = false;
    NumberPosition numberPosition = NumberPosition::after;
    qint64 numberStart = 1;
    qint64 numberDigits = 2;
    QString numberSeparator = QStringLiteral(" ");
    CaseStyle caseStyle = CaseStyle::keep;
    bool removeAccents = false;
    SpaceStyle spaces = SpaceStyle::keep;
    bool lowercaseExtension = false;
    // Find is a regular expression (ICU syntax); replace may name its groups ($1).
    bool useRegex = false;
    FindScope findScope = FindScope::name;
    QString newExtension; // empty: the extension stays
    bool removeExtension = false;
    QString insertText;
    TextPosition insertAt;
    qint64 deleteCount = 0;
    TextPosition deleteAt;
    qint64 numberStep = 1;
    bool numberPerFolder = false; // each folder's files count from numberStart
    // Files whose new names collide get "-2", "-3", … rather than a problem.
    bool fixDuplicates = false;
    // A photo's video, raw and sidecars take the photo's new stem.
    bool companions = false;

    // Texts compare under canonical equivalence (a composed é equals e + U+0301).
    friend bool operator==(const RenameRules& a, const RenameRules& b);
};

// Every field the same, texts unit for unit: two rules that build the same names
// from any list.
bool identical(const RenameRules& a, const RenameRules& b);

// How two values of a field compare.
enum class FieldCompare {
    exact,     // by value
    canonical, // texts under canonical equivalence, letter case respected
};

// How the command-line program sets a field.
enum class OptionForm {
    value,     // --option VALUE or --option=VALUE
    flag,      // --option turns the flag on
    flagValue, // the optional =VALUE of the flag option of the same name (--date=FORMAT)
};

// One field of RenameRules: the name under which rules files know it, where it lives
// (its type and default are those of the member), how two values compare, and the
// command-line option that sets it.
template <typename T> struct RuleField {
    using Type = T;
    const char* name;
    T RenameRules::*member;
    FieldCompare compare;
    const char* option;
    OptionForm form;
};

// The fields in their order. Equality, the rules-file reader, the command-line
// options and the tests walk this table, so that a field cannot be forgotten by one of
// them; a field added to the record and not here stops the build.
inline constexpr std::tuple ruleFields{
    RuleField<QString>{"find", &RenameRules::find, FieldCompare::canonical, "find", OptionForm::value},
    RuleField<QString>{"replace", &RenameRules::replace, FieldCompare::canonical, "replace",
                       OptionForm::value},
    RuleField<bool>{"matchCase", &RenameRules::matchCase, FieldCompare::exact, "match-case",
                    OptionForm::flag},
    RuleField<QString>{"prefix", &RenameRules::prefix, FieldCompare::canonical, "prefix", OptionForm::value},
    RuleField<QString>{"suffix", &RenameRules::suffix, FieldCompare::canonical, "suffix", OptionForm::value},
    RuleField<bool>{"useDateName", &RenameRules::useDateName, FieldCompare::exact, "date", OptionForm::flag},
    RuleField<QString>{"dateFormat", &RenameRules::dateFormat, FieldCompare::canonical, "date",
                       OptionForm::flagValue},
    RuleField<bool>{"numbering", &RenameRules::numbering, FieldCompare::exact, "number", OptionForm::flag},
    RuleField<NumberPosition>{"numberPosition", &RenameRules::numberPosition, FieldCompare::exact, "position",
                              OptionForm::value},
    RuleField<qint64>{"numberStart", &RenameRules::numberStart, FieldCompare::exact, "number",
                      OptionForm::flagValue},
    RuleField<qint64>{"numberDigits", &RenameRules::numberDigits, FieldCompare::exact, "digits",
                      OptionForm::value},
    RuleField<QString>{"numberSeparator", &RenameRules::numberSeparator, FieldCompare::canonical, "separator",
                       OptionForm::value},
    RuleField<CaseStyle>{"caseStyle", &RenameRules::caseStyle, FieldCompare::exact, "case",
                         OptionForm::value},
    RuleField<bool>{"removeAccents", &RenameRules::removeAccents, FieldCompare::exact, "remove-accents",
                    OptionForm::flag},
    RuleField<SpaceStyle>{"spaces", &RenameRules::spaces, FieldCompare::exact, "spaces", OptionForm::value},
    RuleField<bool>{"lowercaseExtension", &RenameRules::lowercaseExtension, FieldCompare::exact,
                    "lowercase-extension", OptionForm::flag},
    RuleField<bool>{"useRegex", &RenameRules::useRegex, FieldCompare::exact, "regex", OptionForm::flag},
    RuleField<FindScope>{"findScope", &RenameRules::findScope, FieldCompare::exact, "scope",
                         OptionForm::value},
    RuleField<QString>{"newExtension", &RenameRules::newExtension, FieldCompare::canonical, "extension",
                       OptionForm::value},
    RuleField<bool>{"removeExtension", &RenameRules::removeExtension, FieldCompare::exact, "remove-extension",
                    OptionForm::flag},
    RuleField<QString>{"insertText", &RenameRules::insertText, FieldCompare::canonical, "insert",
                       OptionForm::value},
    RuleField<TextPosition>{"insertAt", &RenameRules::insertAt, FieldCompare::exact, "insert-at",
                            OptionForm::value},
    RuleField<qint64>{"deleteCount", &RenameRules::deleteCount, FieldCompare::exact, "delete",
                      OptionForm::value},
    RuleField<TextPosition>{"deleteAt", &RenameRules::deleteAt, FieldCompare::exact, "delete-at",
                            OptionForm::value},
    RuleField<qint64>{"numberStep", &RenameRules::numberStep, FieldCompare::exact, "number-step",
                      OptionForm::value},
    RuleField<bool>{"numberPerFolder", &RenameRules::numberPerFolder, FieldCompare::exact,
                    "number-per-folder", OptionForm::flag},
    RuleField<bool>{"fixDuplicates", &RenameRules::fixDuplicates, FieldCompare::exact, "fix-duplicates",
                    OptionForm::flag},
    RuleField<bool>{"companions", &RenameRules::companions, FieldCompare::exact, "companions",
                    OptionForm::flag},
};

inline constexpr std::size_t ruleFieldCount = std::tuple_size_v<decltype(ruleFields)>;

// Calls f(field) for every entry of the table, in field order.
template <typename F> constexpr void forEachRuleField(F&& f)
{
    std::apply([&f](const auto&... field) { (f(field), ...); }, ruleFields);
}

namespace RuleFieldsDetail
{
// Stands in for any member type, to count the members of an aggregate.
struct AnyMember {
    template <typename T> operator T() const;
};
template <typename T, typename... Members> constexpr std::size_t memberCount()
{
    if constexpr (requires { T{Members{}..., AnyMember{}}; })
        return memberCount<T, Members..., AnyMember>();
    else
        return sizeof...(Members);
}
} // namespace RuleFieldsDetail

static_assert(RuleFieldsDetail::memberCount<RenameRules>() == ruleFieldCount,
              "every member of RenameRules needs its entry in ruleFields");
