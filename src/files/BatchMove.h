// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenamePlan.h"
#include "files/Rollback.h"

#include <chrono>
#include <optional>
#include <vector>

namespace RenameEngine
{

// A failed batch: the error of the move that stopped it, and the files whose move
// back failed, each where it now lies. Their journal stays for the next start.
struct ApplyError {
    QString underlying; // the operating system's own text for the error, naming the file
    std::vector<StrandedFile> stranded;

    // Built each time it is asked for, so it speaks the language in force.
    QString errorDescription() const;
};

struct ApplyResult {
    MoveList moves;                  // on success: one pair per changed item, in plan order
    std::optional<ApplyError> error; // set when the batch failed (before any move, or rolled back)
    // Set when a batch that stopped earlier was rolled back first and moved files: this
    // batch did not start, since its plan no longer matches the disk. The message
    // tells the user what the recovery did.
    std::optional<QString> recovered;
    bool ok() const { return !error.has_value() && !recovered.has_value(); }
};

// Carries out the changed items of a plan in two phases: every file first to a hidden
// ".nomira-<UUID>" name in its own folder, then each to its new name. Any failure rolls
// the staged files back. A move never replaces anything. Waits at most `lockWait` for
// a batch of another window or program to end; safe on any one thread at a time.
ApplyResult apply(const RenamePlan& plan, std::chrono::milliseconds lockWait = std::chrono::seconds(5));

} // namespace RenameEngine
