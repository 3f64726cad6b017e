// SPDX-License-Identifier: GPL-3.0-or-later
// The stored form of the rename history and what it keeps: entries read back whole in
// both of their readings, damaged ones refused, and old ones dropped only beyond the
// newest batches and the last days.
#include "FilesTestUtil.h"

#include "files/History.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QTimeZone>

namespace
{

using RenameEngine::History::Entry;

// Builds an entry of which nothing is undone yet: count and left both equal the number of moves.
// The id and the time spell the same moment, 10:00:00 UTC on 1 May 2024.
Entry entryOf(const MoveList& moves)
{
    Entry entry;
    entry.id = QStringLiteral("20240501-100000-000");
    entry.time = QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc());
    entry.folders = {QStringLiteral("/photos")};
    entry.count = entry.left = qsizetype(moves.size());
    entry.moves = moves;
    return entry;
}

// The default identity, device 2049 and inode 1234567, is also searched for as text by the damage
// cases below. Changing it here without changing them would leave their replacements with nothing
// to find.
Move moveOf(const char* from, const char* to, std::optional<FileIdentity> file = FileIdentity{2049, 1234567})
{
    return {FileUrl::fromPath(QString::fromUtf8(from)), FileUrl::fromPath(QString::fromUtf8(to)), file};
}

TEST(HistoryFormat, EntriesComeBackWhole)
{
    struct Case {
        const char* name;
        MoveList moves;
    };
    // QChar(0xDC80) is a lone low surrogate, which an ordinary conversion to UTF-8 would replace,
    // so that case passes only if the format has its own way to carry it. The case without moves
    // encodes a count and a left of 0.
    const std::vector<Case> cases = {
        {"plain names, with and without an identity",
         {moveOf("/photos/x-a.jpg", "/photos/a.jpg"),
          moveOf("/photos/x-b.jpg", "/photos/b.jpg", std::nullopt)}},
        {"names that need escapes", {moveOf("/photos/say \"hi\"\n\\.jpg", "/photos/tab\t.jpg")}},
        {"a byte that is not UTF-8",
         {{FileUrl::fromPath(QStringLiteral("/photos/") + QChar(0xDC80)),
           FileUrl::fromPath(QStringLiteral("/photos/b")), std::nullopt}}},
        {"files in the root folder", {moveOf("/x-a", "/a")}},
        {"no move left", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entry entry = entryOf(c.moves);
        // Only the case without moves is marked undone, so the flag makes the round trip both as
        // true and as false.
        entry.undone = c.moves.empty();
        const std::optional<Entry> back = RenameEngine::History::decode(RenameEngine::History::encode(entry));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->id, entry.id);
        EXPECT_EQ(back->time, entry.time);
        EXPECT_EQ(back->folders, entry.folders);
        EXPECT_EQ(back->undone, entry.undone);
        // This has to stop the test on a mismatch, because the loop below indexes both lists with
        // the same i.
        ASSERT_EQ(back->moves.size(), c.moves.size());
        for (size_t i = 0; i < c.moves.size(); ++i) {
            EXPECT_EQ(back->moves[i], c.moves[i]);
            // The identity is compared by itself, so that losing it shows whether or not the
            // equality of moves looks at it.
            EXPECT_EQ(back->moves[i].file, c.moves[i].file);
        }
        // The same entry written by hand, with other spacing, is read the same.
        QByteArray spaced = RenameEngine::History::encode(entry);
        spaced.replace("{\"from\":", "{ \"from\" : ");
        const std::optional<Entry> again = RenameEngine::History::decode(spaced);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->moves, back->moves);
    }
}

// Each case changes one thing in a text that decodes, so a refusal can only come from that change.
// QByteArray::replace edits in place, which is why each case starts from its own copy of the good
// text.
TEST(HistoryFormat, DamagedEntriesAreRefused)
{
    const QByteArray good =
        RenameEngine::History::encode(entryOf({moveOf("/photos/x-a.jpg", "/photos/a.jpg")}));
    // If the undamaged text were refused as well, every refusal below would prove nothing.
    ASSERT_TRUE(RenameEngine::History::decode(good).has_value());
    // 18446744073709551616 is 2 to the power 64, one more than an unsigned 64-bit number can hold.
    // The move between folders keeps its source in /photos and sends its target to /etc. In the
    // case about the count, one move is listed while left says 0.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"a move between folders", QByteArray(good).replace("\"to\":\"/photos/", "\"to\":\"/etc/")},
        {"a relative path", QByteArray(good).replace("\"from\":\"/photos/", "\"from\":\"photos/")},
        {"a path through ..", QByteArray(good).replace("\"/photos/x-a", "\"/photos/../x-a")},
        {"a doubled separator", QByteArray(good).replace("\"/photos/x-a", "\"/photos//x-a")},
        {"an identity that is not device:inode", QByteArray(good).replace(":1234567\"", ":12x\"")},
        {"an identity beyond 64 bits", QByteArray(good).replace("2049:", "18446744073709551616:")},
        {"more moves than the count says", QByteArray(good).replace("\"left\":1", "\"left\":0")},
        {"a newer version", QByteArray(good).replace("\"version\":1", "\"version\":2")},
        {"an id that is not one", QByteArray(good).replace("20240501-100000-000", "../../x")},
        {"cut short", good.left(good.size() - 4)},
        {"something after the end", good + "{}"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // A replacement that finds nothing returns the good text. This catches a case that has
        // stopped damaging anything after a change of the format.
        EXPECT_NE(bytes, good);
        EXPECT_FALSE(RenameEngine::History::decode(bytes).has_value());
    }
}

// The newest 50 batches stay, and every batch of the last 30 days besides; a file that
// is not a readable entry is never removed.
TEST(HistoryPrune, KeepsTheNewestBatchesAndTheLastDays)
{
    TestFolder folder;
    const QDateTime now = QDateTime::currentDateTime();
    const MoveList moves{{folder.url(QStringLiteral("b")), folder.url(QStringLiteral("a"))}};
    // The name has the form of a real entry from the year 2000, so age and name alone would make
    // it the first to go. Only its content shows that it is no entry.
    const QString stray =
        RenameEngine::History::directory() + QStringLiteral("/history-20000101-000000-000.json");
    QDir().mkpath(RenameEngine::History::directory());
    TestSupport::writeFile(stray, "not an entry");
    struct Case {
        const char* name;
        int oldBatches; // 40 days old
        int recentBatches;
        int kept;
    };
    // In the first case the newest 50 are the 5 recent batches and 45 of the 55 old ones, so 10
    // old ones go. In the second all 60 are younger than 30 days and exceed the 50 together. In
    // the third 5 batches are below both limits.
    for (const Case& c : std::vector<Case>{{"old batches beyond the newest 50 go", 55, 5, 50},
                                           {"recent batches all stay", 0, 60, 60},
                                           {"a few old batches stay", 3, 2, 5}}) {
        SCOPED_TRACE(c.name);
        QString error;
        for (int i = 0; i < c.oldBatches; ++i)
            ASSERT_TRUE(RenameEngine::History::record(moves, now.addDays(-40).addSecs(i), &error))
                << error.toStdString();
        // Recent batches start ten minutes ago and follow one second apart, so even the 60th, at
        // 541 seconds ago, does not lie in the future.
        for (int i = 0; i < c.recentBatches; ++i)
            ASSERT_TRUE(RenameEngine::History::record(moves, now.addSecs(-600 + i), &error))
                << error.toStdString();
        const RenameEngine::History::Listing listing = RenameEngine::History::list();
        ASSERT_EQ(int(listing.entries.size()), c.kept);
        // The one problem is the stray file, which is reported in every round because it is never
        // removed.
        EXPECT_EQ(listing.problems.size(), 1);
        // The listing puts the newest batch first. With 5 recent batches that is the one recorded
        // for 596 seconds ago.
        EXPECT_EQ(listing.entries.front().time.toSecsSinceEpoch(),
                  now.addSecs(-600 + c.recentBatches - 1).toSecsSinceEpoch());
        EXPECT_EQ(TestSupport::readFile(stray), QByteArray("not an entry"));
        // The next case counts from an empty history, so the kept entries have to go; the stray
        // file stays for it.
        for (const Entry& entry : listing.entries)
            ASSERT_TRUE(QFile::remove(RenameEngine::History::pathOf(entry.id)));
    }
}

} // namespace
