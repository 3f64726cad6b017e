// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Problem.h"
#include "core/RenameFile.h"

#include <vector>

// The preview: one item per file, in list order, with the new name and the problem
// that stops it, if any. Derived members are computed on demand.
struct RenamePlan {
    struct Item {
        RenameFile file;
        QString newName;
        Problem problem = Problem::none;
        // For a name forbidden by its folder's file system alone: which one.
        FileSystemFamily refusedBy = FileSystemFamily::other;

        bool hasProblem() const { return problem != Problem::none; }
        // For a file that keeps its lead's stem (a Live Photo's video, a raw, a
        // sidecar), the position of the lead's item; -1 otherwise.
        qint32 follows = -1;

        // newName differs from the current name (canonical equivalence, case-sensitive).
        bool changed() const;

        friend bool operator==(const Item&, const Item&) = default;
    };

    std::vector<Item> items;

    bool canApply() const;
    qsizetype problemCount() const;

    friend bool operator==(const RenamePlan&, const RenamePlan&) = default;
};
