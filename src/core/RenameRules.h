#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

enum class CaseStyle { keep, lower, upper, title };
enum class SpaceStyle { keep, dash, underscore };
enum class NumberPosition { after, before, replace };
enum class SortOrder { added, name, date };

// The options' raw values are their Vietnamese labels; the label in the interface
// language is title(), looked up at the moment it is read.
template <typename E>
struct Option;

template <>
struct Option<CaseStyle> {
    static constexpr std::array allCases{CaseStyle::keep, CaseStyle::lower, CaseStyle::upper, CaseStyle::title};
};
template <>
struct Option<SpaceStyle> {
    static constexpr std::array allCases{SpaceStyle::keep, SpaceStyle::dash, SpaceStyle::underscore};
};
template <>
struct Option<NumberPosition> {
    static constexpr std::array allCases{NumberPosition::after, NumberPosition::before, NumberPosition::replace};
};
template <>
struct Option<SortOrder> {
    static constexpr std::array allCases{SortOrder::added, SortOrder::name, SortOrder::date};
};

QString rawValue(CaseStyle);
QString rawValue(SpaceStyle);
QString rawValue(NumberPosition);
QString rawValue(SortOrder);

template <typename E>
QString optionId(E value) { return rawValue(value); }

template <typename E>
QString title(E value);  // L(rawValue(value)); defined for the four option types

// The case whose raw value is exactly `raw` (no trimming, no case folding).
template <typename E>
std::optional<E> fromRawValue(const QString& raw)
{
    for (E value : Option<E>::allCases)
        if (rawValue(value) == raw)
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

    // Texts compare under canonical equivalence (a composed é equals e + U+0301).
    friend bool operator==(const RenameRules& a, const RenameRules& b);
};
