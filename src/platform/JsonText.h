// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Appends `text` as a JSON string (quoted, escaped, UTF-8; a lone surrogate, such as
// an escaped byte of a file name, as its \u escape so that the text comes back whole). For documents written
// a line or an entry at a time, where building a QJsonDocument would cost more than the writing itself.
void appendJsonString(QByteArray& out, const QString& text);
