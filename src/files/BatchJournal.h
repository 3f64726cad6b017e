#pragma once

#include "platform/FileUrl.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// A journal of the batch in progress, written and flushed before its first move and
// removed when it ends, so that a batch cut short by a crash or a power loss can be
// rolled back at the next start.
namespace BatchJournal
{

// The folder of the journal: the per-user application data folder unless set (tests).
QString directory();
void setDirectory(const QString& folder);
QString path();

// Runs at start, before any file is shown: rolls back a journal left behind. Returns
// the message for the user, or nothing when there was no journal. A journal that a
// batch of another running process holds is left to that process. A journal that
// cannot be read is moved aside, untouched, and reported once.
std::optional<QString> recoverInterruptedBatch();

// One changed file of a batch, in plan order.
struct Entry {
    FileUrl original;
    FileUrl temp;
    FileUrl final;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// The stored form: a small versioned JSON document. decode() refuses anything but a
// whole journal of this version whose entries each stay in one folder and whose
// temporary names are ours.
inline constexpr int formatVersion = 1;
QByteArray encode(const std::vector<Entry>& entries);
std::optional<std::vector<Entry>> decode(const QByteArray& bytes);

// The journal of one batch in this process. Constructing it waits for any batch of
// another process to end (batches never overlap); begin() writes the journal durably;
// the phase calls leave the marks that recovery needs to tell "not started" from
// "all moved"; the destructor removes the journal, whatever the outcome.
class Session
{
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False, with the reason, when the journal cannot be written: no move may start.
    bool begin(const std::vector<Entry>& entries, QString* error);
    void enterPhase2();
    void enterRollback();

private:
    struct Impl;
    Impl* d;
};

} // namespace BatchJournal
