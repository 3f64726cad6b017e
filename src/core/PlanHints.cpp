// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PlanHints.h"

#include "core/Companions.h"
#include "core/DuplicateFix.h"

#include <algorithm>

const std::vector<qint32>& HintsCache::leads(const std::vector<RenameFile>& files)
{
    const bool same = m_urls.size() == files.size() &&
                      std::equal(files.begin(), files.end(), m_urls.begin(),
                                 [](const RenameFile& file, const FileUrl& url) { return file.url == url; });
    if (!same) {
        m_leads = Companions::leads(files);
        m_urls.clear();
        m_urls.reserve(files.size());
        for (const RenameFile& file : files)
            m_urls.push_back(file.url);
    }
    return m_leads;
}

PlanHints planHints(const RenamePlan& plan, const RenameRules& rules, HintsCache* cache)
{
    PlanHints hints;
    if (!rules.fixDuplicates)
        hints.fixableDuplicates = DuplicateFix::fixableCount(plan);
    // Only names by date and numbers give the files of one stem different new stems;
    // the other rules change equal stems alike. A keystroke in find pays nothing here.
    if (!rules.companions && (rules.useDateName || rules.numbering)) {
        std::vector<RenameFile> files;
        std::vector<QString> names;
        files.reserve(plan.items.size());
        names.reserve(plan.items.size());
        bool anyChange = false;
        for (const RenamePlan::Item& item : plan.items) {
            files.push_back(item.file);
            names.push_back(item.newName);
            anyChange = anyChange || item.changed();
        }
        if (anyChange)
            hints.splitGroups =
                Companions::splitGroups(files, cache ? cache->leads(files) : Companions::leads(files), names);
    }
    return hints;
}
