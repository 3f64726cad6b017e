// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenameFile.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

// The reverse moves of the last batch that nomira-cli applied, kept in the per-user
// data folder beside the batch journal so that a later run can undo it. The window
// keeps its own undo log in memory and never reads this one.
namespace UndoLog
{

QString path();

// Writes the log durably, replacing the one before.
bool save(const MoveList& moves, QString* error);
// The log; an empty list when there is none; the reason when it cannot be used.
std::variant<MoveList, QString> load();
void remove();
// The log of an older version's last batch becomes an entry of the rename history, so
// that its undo is not lost, and then goes. The reason when it cannot be used (and it
// stays untouched), or cannot be recorded (and it stays).
std::optional<QString> moveIntoHistory();

// The stored form: a small versioned JSON document, each move with the identity of
// the file it moved when that was known, so that undo never moves another file found
// at the name. decode() refuses anything but a whole log whose moves each stay in one
// folder and whose identities are well formed.
QByteArray encode(const MoveList& moves);
std::optional<MoveList> decode(const QByteArray& bytes);

} // namespace UndoLog
