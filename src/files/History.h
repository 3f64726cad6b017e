// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenameFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

// The batches that were renamed, kept so that one can be undone after a restart and
// further back than the last: one file per batch in the folder of the journals,
// written durably once the batch has succeeded, shared by the window and nomira-cli.
// A file that Nomira cannot trust (a link, another user's, readable by others, too
// large, from a newer version, damaged) is reported and never touched.
namespace RenameEngine::History
{

// One batch. `moves` are the reverse moves still to be undone (new name to old one,
// with the file's identity when it was known): all of them until an undo, the files
// that could not come back after a partial undo, none once the batch is undone.
struct Entry {
    QString id; // also the file's name: "20250314-153012-123", with "-2"… when taken
    QDateTime time;
    QStringList folders; // where the batch renamed files, in the order of its moves
    qsizetype count = 0; // files the batch renamed
    qsizetype left = 0;  // files not yet given their old names back
    bool undone = false;
    MoveList moves;  // empty in a listing
    qint64 size = 0; // of the stored file, in a listing

    bool partlyUndone() const { return !undone && left < count; }
};

inline constexpr int formatVersion = 1;
// Kept: the newest 50 batches, and every batch of the last 30 days besides, within
// a bound on the files' total size that no folder of a user's own batches reaches
// by accident (fifty batches of 20,000 files each).
inline constexpr int keptBatches = 50;
inline constexpr int keptDays = 30;
inline constexpr qint64 maxTotalSize = qint64(512) * 1024 * 1024;
// Far above the entry of one batch of 20,000 files with long paths.
inline constexpr qint64 maxEntrySize = qint64(64) * 1024 * 1024;

QString directory();
bool isId(const QString& text);
QString pathOf(const QString& id);

// The stored form: a versioned JSON document whose first line holds everything but the
// moves, so that a listing reads no move. decode() refuses anything but a whole entry of
// this version whose moves each stay in one folder.
QByteArray encode(const Entry& entry);
std::optional<Entry> decode(const QByteArray& bytes);
std::optional<Entry> decodeHeader(const QByteArray& bytes);

struct Listing {
    std::vector<Entry> entries; // newest first, without their moves
    QStringList problems;       // one sentence per file that was left alone
};
Listing list();

// The whole entry with the id, or the reason it cannot be used.
std::variant<Entry, QString> load(const QString& id);

// Records a batch that has just succeeded, at `time`, then drops the entries that
// are no longer kept. The new entry, or nothing with the reason.
std::optional<Entry> record(const MoveList& moves, const QDateTime& time, QString* error);
// Writes the entry again, durably (after an undo).
bool save(const Entry& entry, QString* error);
// Removes the entries that are no longer kept as of `now`; never a file it could not read.
void prune(const QDateTime& now);

} // namespace RenameEngine::History
