#pragma once

#include "platform/FileUrl.h"

#include <QString>
#include <optional>
#include <vector>

// A journal of the batch in progress, written and flushed before its first move and
// removed when it ends, so that a batch cut short by a crash or a power loss can be
// rolled back at the next start.
namespace BatchJournal {

// The folder of the journal: the per-user application data folder unless set (tests).
QString directory();
void setDirectory(const QString& folder);
QString path();

// Runs at start, before any file is shown: rolls back a journal left behind. Returns
// the message for the user, or nothing when there was no journal.
std::optional<QString> recoverInterruptedBatch();

}  // namespace BatchJournal
