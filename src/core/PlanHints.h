// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenamePlan.h"
#include "core/RenameRules.h"

// What an option that is off would mend in a plan: shown beside the problems so
// that the user finds the way rather than a wall. The problems still block.
struct PlanHints {
    // Problems that are names colliding in the list, which fixDuplicates resolves.
    qsizetype fixableDuplicates = 0;
    // Groups of a photo and its companions whose stems these rules would part, which
    // companions keeps together.
    qsizetype splitGroups = 0;

    friend bool operator==(const PlanHints&, const PlanHints&) = default;
};

// Nothing for an option that is on.
PlanHints planHints(const RenamePlan& plan, const RenameRules& rules);
