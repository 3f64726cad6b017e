// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileQuery.h"

#include <memory>
#include <utility>
#include <vector>

namespace NameValidation
{
struct ListKeys;
}
namespace RenameEngine
{
struct KeptPlan;
}

// What the answers of a check about the disk rested on: the kept folder listings that
// settled them, unless some name had to be asked of the disk itself. Listings that
// are still current vouch for the same answers later; a question asked of the disk
// vouches for nothing beyond its moment.
struct DiskBasis {
    bool askedDisk = false;
    std::vector<std::pair<QString, std::shared_ptr<const FolderListing>>> listings;
    // The keys of the list the check was made for, which hold the list itself; none
    // when no name changed and nothing had to be checked.
    std::shared_ptr<const NameValidation::ListKeys> list;
};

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
    // The names and problems of the last plan: the same list and rules give them again
    // as long as the listings that answered for the disk are current.
    std::shared_ptr<const RenameEngine::KeptPlan> lastPlan;

    bool isEmpty() const { return !listKeys && folders.isEmpty() && !lastPlan; }
    void clear()
    {
        listKeys.reset();
        folders.clear();
        lastPlan.reset();
    }
};
