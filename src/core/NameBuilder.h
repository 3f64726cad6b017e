// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenameFile.h"
#include "core/RenameRules.h"

#include <memory>

class CharacterBreaks;
class DateFormatter;
class Regex;
class TitleCaser;

// The first pass of the plan: the new name of one file from the rules alone. One
// builder serves a whole list on one thread; it holds the date formatter and the word
// iterator that would be too costly to make per file. Not thread-safe.
class NameBuilder
{
public:
    explicit NameBuilder(const RenameRules& rules);
    ~NameBuilder();
    NameBuilder(const NameBuilder&) = delete;
    NameBuilder& operator=(const NameBuilder&) = delete;

    // The complete new last path component of the file at `position` in the list;
    // numbering counts `position` steps from the start (see numberPositions).
    QString newName(const RenameFile& file, qint64 position) const;

    // printf's "%0<digits>d" of start + step * position, computed without overflow
    // for any start and step, so that the number after 9223372036854775807 is written
    // 9223372036854775808.
    static QString numberText(qint64 start, qint64 position, qint64 digits, qint64 step = 1);

private:
    QString baseName(const RenameFile& file, QStringView stem) const;
    QString replaced(const QString& text) const;
    QString positionEdited(QString name) const;
    QString extension(QStringView current) const;
    QString withNumber(QString base, qint64 position) const;
    QString cased(const QString& name) const;

    const RenameRules& m_rules;
    QString m_find;    // composed
    QString m_replace; // composed
    std::unique_ptr<DateFormatter> m_dates;
    std::unique_ptr<TitleCaser> m_titles;
    std::unique_ptr<Regex> m_regex;
    std::unique_ptr<CharacterBreaks> m_characters;
    QString m_insert;       // composed
    QString m_newExtension; // composed, without a leading dot
};
