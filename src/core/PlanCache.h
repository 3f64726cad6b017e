// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileQuery.h"

#include <memory>

namespace NameValidation
{
struct ListKeys;
}

// What the plans of one file list keep for the next plan: the work that depends on the
// list and the disk but not on the rules, which change at every keystroke. Held by
// whoever holds the list and passed to RenameEngine::plan; a plan given none computes
// everything afresh. Hits are decided by values (the paths of the list, the folders'
// change times), never by where a text lies in memory. Use from one thread at a time.
struct PlanCache {
    // The keys of the list checked last; replaced when another list is checked.
    std::shared_ptr<const NameValidation::ListKeys> listKeys;
    // Listings of the folders asked about, each kept while its folder shows no change.
    FolderListings folders;

    bool isEmpty() const { return !listKeys && folders.isEmpty(); }
    void clear()
    {
        listKeys.reset();
        folders.clear();
    }
};
