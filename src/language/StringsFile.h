// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// Reads a strings table: `"key" = "value";` entries with /* */ and // comments and
// the escapes of that form (\n \t \r \" \\ \a \b \f \v, \Uxxxx, octal), in UTF-8 or
// in UTF-16 with a byte-order mark. Unquoted words are taken as texts, `"key";` maps
// a key to itself, and the whole may be wrapped in braces. Absent when the bytes are
// not such a table as a whole, including when any value is not a text (a list, a
// dictionary or data).
std::optional<QHash<QString, QString>> parseStringsFile(const QByteArray& bytes);
