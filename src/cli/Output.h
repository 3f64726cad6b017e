// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PlanHints.h"
#include "core/RenamePlan.h"
#include "files/History.h"

#include <QByteArray>
#include <QString>
#include <optional>

// What nomira-cli prints, as UTF-8 bytes.
namespace Output
{

// One JSON object per plan item ("current", "new", "problem", "code", "changed", "path"):
// "problem" is the text in the language of the run, "code" its ASCII id, the same in
// every language ("empty", "forbidden", "tooLong", "duplicate", "taken", or null);
// then {"canApply": …, "problemCount": …}. Scripts rely on these fields. A path or a
// new name whose bytes are not UTF-8 also carries them exactly, in base64, as
// "pathBytes" or "newBytes" (the current name is the last part of the path).
// "dateSource" is "exif", "video", "file", or null when no date was read.
QByteArray jsonPlan(const RenamePlan& plan);
// {"message": …}, the outcome of an apply or an undo.
QByteArray jsonMessage(const std::optional<QString>& message);

// Two columns, current name and new name, under a line for each folder, with the
// problem of each blocked item beneath it, then a summary line, and a line for each
// option that would mend what the hints count.
QByteArray readablePlan(const RenamePlan& plan, const PlanHints& hints = {});

// The rename history, newest first: one line per batch with its id, local time, file
// count, first folder (and how many more) and whether it was undone; or, as JSON, one
// object per line: "id", "time" (ISO 8601, UTC), "folders", "count", "undone".
QByteArray readableHistory(const std::vector<RenameEngine::History::Entry>& entries);
QByteArray jsonHistory(const std::vector<RenameEngine::History::Entry>& entries);

} // namespace Output
