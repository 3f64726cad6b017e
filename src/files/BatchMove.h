#pragma once

#include "core/RenamePlan.h"

#include <optional>
#include <vector>

namespace RenameEngine {

// A failed batch: the error of the move that stopped it, and the files whose move
// back failed, each where it now lies (its hidden temporary name or its new name).
struct ApplyError {
    QString underlying;  // the operating system's own text for the error, naming the file
    std::vector<FileUrl> stranded;

    // Built each time it is asked for, so it speaks the language in force.
    QString errorDescription() const;
};

struct ApplyResult {
    MoveList moves;                   // on success: one pair per changed item, in plan order
    std::optional<ApplyError> error;  // set when the batch failed and was rolled back
    bool ok() const { return !error.has_value(); }
};

// Carries out the changed items of a plan in two phases: every file first to a hidden
// ".nomira-<UUID>" name in its own folder, then each to its new name. Any failure rolls
// the staged files back, first to last. A move never replaces anything.
ApplyResult apply(const RenamePlan& plan);

}  // namespace RenameEngine
