// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/Rollback.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

// Journals of batches, so that no file's name is ever forgotten. Every batch writes
// its own journal, under a name of its own and held by its own lock while the batch
// runs, before its first move. The journal stays on disk until every one of its files
// is either back at its old name or the batch is complete; every start (and every
// batch, before its first move) rolls back the journals of batches that are not
// running any more.
namespace RenameEngine::BatchJournal
{

// The folder of the journals: the per-user application data folder unless set (tests).
QString directory();
void setDirectory(const QString& folder);

// Recovers every journal whose batch is not running. Returns the message for the
// user, or nothing when there was nothing to tell. Files that cannot be reached now,
// or cannot go back, keep their journal for the next start and are reported. A
// journal that Nomira did not write is moved aside, untouched, and reported once.
std::optional<QString> recoverInterruptedBatch();

// One changed file of a batch, as the journal records it.
using Entry = StagedMove;

// The stored form: a small versioned JSON document. decode() refuses anything but a
// whole journal of this version whose paths are absolute and clean, whose entries each
// stay in one folder, whose temporary names are ".nomira-" and a UUID, and whose
// entries name no place twice.
// Version 2 adds each file's identity and its folder's; version 1 is still read.
inline constexpr int formatVersion = 2;
QByteArray encode(const std::vector<Entry>& entries);
std::optional<std::vector<Entry>> decode(const QByteArray& bytes);

// The journal of one batch. begin() takes the lock that keeps batches apart and rolls
// back what stopped batches left behind; write() writes this batch's journal durably; the
// phase calls leave the marks that recovery needs to know where every file is. The
// destructor removes the journal unless keep() was called.
class Session
{
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False, with the reason, when no move may start: another batch holds the lock
    // beyond `lockWait`, or the journal cannot be written. When the recovery of a
    // stopped batch moved files, `recovered` gets its message and no move may start
    // either, since the plan was made against the disk as it was before.
    bool begin(std::chrono::milliseconds lockWait, QString* error, std::optional<QString>* recovered);
    // Writes this batch's journal durably: false, with the reason, when it cannot be
    // written and no move may start.
    bool write(const std::vector<Entry>& entries, QString* error);
    // False, with the reason, when the mark of phase 2 cannot be left: the batch must
    // roll back instead.
    bool enterPhase2(QString* error);
    // Records, durably, where every file lies as the rollback begins; moved() records
    // each move of the rollback (home, or aside to the temporary name).
    void enterRollback(const std::vector<Place>& places);
    void moved(size_t index, Place now);
    // Some file stays away from its old name: the journal stays for the next start.
    void keep();

private:
    struct Impl;
    Impl* d;
};

} // namespace RenameEngine::BatchJournal
