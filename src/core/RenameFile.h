// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileUrl.h"

#include <QDateTime>

// One entry of the file list: a file on disk and the date it got when it was added.
struct RenameFile {
    FileUrl url;
    QDateTime date;

    QString name() const; // last component without its extension
    QString ext() const;  // extension without the dot, empty when none

    friend bool operator==(const RenameFile& a, const RenameFile& b)
    {
        return a.url == b.url && a.date == b.date;
    }
};

// One move of a batch: `from` is where a file lies after the batch, `to` where it lay
// before. Moving every `from` back to its `to` reverses the batch.
struct Move {
    FileUrl from;
    FileUrl to;
    friend bool operator==(const Move&, const Move&) = default;
};
using MoveList = std::vector<Move>;
