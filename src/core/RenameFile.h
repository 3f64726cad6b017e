// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileQuery.h"
#include "platform/FileUrl.h"

#include <QDateTime>
#include <optional>

// Where a file's date came from: the photo's Exif capture date, the video's recording
// date, or the file system's dates (none: not read, as for a file put in by hand).
enum class DateSource : quint8 { none, exif, video, file };

// One entry of the file list: a file on disk and the date it got when it was added.
struct RenameFile {
    FileUrl url;
    QDateTime date;
    // The file this entry must still be, when that is known (a batch that undoes
    // another): a move never takes another file found at its name.
    std::optional<FileIdentity> identity = {};
    DateSource dateSource = DateSource::none; // not part of the entry's identity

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
    std::optional<FileIdentity> file = {}; // the file moved, when known: not part of the move's equality
    friend bool operator==(const Move& a, const Move& b) { return a.from == b.from && a.to == b.to; }
};
using MoveList = std::vector<Move>;
