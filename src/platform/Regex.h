// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Regular expressions in ICU's syntax, which knows Unicode properties and folds case
// the Unicode way ("Đ" matches "đ"). The replacement is our own small template
// language, not ICU's: "$0"…"$9" are the match and its groups, "$$" is one "$", a
// group the pattern does not have gives nothing, and everything else ("${name}", a
// "$" before any other character) is taken literally.
class Regex
{
public:
    // Why a pattern is not one, by kind: the words are the caller's.
    enum class ErrorKind { syntax, parenthesis, set, escape, repetition, range, lookBehind };
    struct Error {
        ErrorKind kind;
        qsizetype offset; // of the fault, in UTF-16 units of the pattern
    };

    // The fault of a pattern, or nothing when it compiles.
    static std::optional<Error> check(const QString& pattern);

    // A pattern that does not compile matches nothing (check() tells why). One
    // matcher holds the state of a search: use one per thread.
    Regex(const QString& pattern, bool ignoreCase, const QString& replacement);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    bool isValid() const;

    // Every match of the text replaced, scanned from the start as ICU's replaceAll
    // scans it (an empty match steps one character on), the rest kept.
    QString replaceAll(const QString& text) const;

private:
    struct Piece {
        QString literal;
        int group = -1; // -1: the literal alone
    };
    struct Impl;
    std::unique_ptr<Impl> d;
    std::vector<Piece> m_pieces;
};
