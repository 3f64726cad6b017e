// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/BatchMove.h"
#include "files/History.h"

#include <chrono>
#include <optional>
#include <vector>

// Undoing a batch of the history: every file must still be the one the batch left at
// its new name (the same identity, not only the same name). A file moved or replaced
// since, or whose old name another file has taken, is left alone and named; the
// others go back in one batch move, with its journal, like any batch.
namespace RenameEngine::History
{

struct LeftAlone {
    FileUrl url; // where the batch left the file
    enum class Why { gone, replaced, nameTaken } why;
};

struct UndoResult {
    QString id;
    // Nothing moved: the entry is unknown or unusable, already undone, or a later
    // batch moved its files again, or none of its files is where it left them.
    std::optional<QString> refusal;
    ApplyResult batch;                // the move of the files that could come back
    MoveList returned;                // new name to old, of the files that came back
    std::vector<LeftAlone> leftAlone; // the files left alone
    std::optional<QString> saveError; // the entry could not be marked

    bool refused() const { return refusal.has_value(); }
    bool ok() const { return !refused() && batch.ok(); }
    bool partial() const { return ok() && !leftAlone.empty(); }
    // The one message for the user (in the language in force).
    QString message() const;
};

UndoResult undo(const QString& id, std::chrono::milliseconds lockWait);

// Marks an entry undone once its files went back by another way (the window's undo of
// its last batch). False, with the reason, when the entry cannot be rewritten.
bool markUndone(const QString& id, QString* error);

} // namespace RenameEngine::History
