// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenamePlan.h"
#include "core/RenameRules.h"

#include <vector>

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

// What the hints of one file list keep for its next plan: the groups of a photo and
// its companions, which rest on the paths alone, not on the rules that change at every
// keystroke. Held by whoever shows hints for a list; use from one thread at a time.
class HintsCache
{
public:
    // The leads of Companions::leads, found again only when the paths differ.
    const std::vector<qint32>& leads(const std::vector<RenameFile>& files);

private:
    std::vector<FileUrl> m_urls;
    std::vector<qint32> m_leads;
};

// Nothing for an option that is on. A plan given no cache finds the groups afresh.
PlanHints planHints(const RenamePlan& plan, const RenameRules& rules, HintsCache* cache = nullptr);
