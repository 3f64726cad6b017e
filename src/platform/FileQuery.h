// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHashFunctions>
#include <QString>

#include <functional>

#include <memory>
#include <optional>
#include <vector>

class QJsonValue;

// Yes/no questions about a path on disk. Both follow symbolic links, and any failure
// of the query (missing, unreadable parent, bad path) answers no.
bool pathExists(const QString& path);
bool isDirectory(const QString& path);

// What a file is, whatever name reaches it: two paths name the same file when they
// lead to one device and inode.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
// An identity as records keep it: "device:inode" in decimal (JSON numbers do not hold
// 64 bits). The reading takes exactly that form, each number of at most 20 digits.
QByteArray identityText(const FileIdentity& id);
std::optional<FileIdentity> identityFromText(QByteArrayView text);
// The identity a record may hold in one JSON member: nothing inside when the member is
// absent (records of older versions kept none), nothing at all when it is present but
// not an identity's text, which makes the record unusable.
std::optional<std::optional<FileIdentity>> optionalIdentity(const QJsonValue& member);

inline size_t qHash(const FileIdentity& id, size_t seed = 0)
{
    return qHashMulti(seed, id.device, id.inode);
}

// The identity of the entry at the path itself (a final symbolic link is not
// followed: the link is the entry); nothing when there is none or the query fails.
std::optional<FileIdentity> entryIdentity(const QString& path);

// Whether the file system of an open file keeps each file's permission bits. FAT,
// exFAT, NTFS and SMB shares do not: every file there shows the mode of the mount.
bool storesFileModes(int fd);
// Test seam: answers storesFileModes() for every file; nothing asks the file system again.
void setStoresFileModesForTesting(std::optional<bool> stored);

// The device of a folder whose listing tells each entry's identity: on the local file
// systems whose listings give every entry its own inode number (ext2/3/4, xfs, btrfs,
// tmpfs, f2fs), when nothing is mounted on an entry of the folder, an entry's identity
// is this device and the inode its listing gives. Nothing elsewhere (network and FUSE
// file systems, overlays, a mount on an entry): each entry is then asked itself.
std::optional<quint64> deviceOfListedEntries(const QString& folderPath);

// The file systems that cannot store some names that Linux and macOS take: the
// characters \ * ? " < > |, control characters (U+0000-U+001F), and a name that ends
// in a dot or a space. Memory cards and USB sticks (FAT, exFAT), Windows disks (NTFS)
// and Windows shares (SMB). All of them ignore letter case too.
enum class FileSystemFamily : quint8 { other, fat, exfat, ntfs, smb };

// The family of the file system that holds the folder; other when it is none of them
// or cannot be told. A statfs, and for FUSE a reading of the mount table: ask once per
// folder and keep the answer.
FileSystemFamily fileSystemFamily(const QString& folderPath);

// Test-only: when set, the hook answers fileSystemFamily() first (nothing lets the
// disk answer), so that a test can pretend a folder lies on FAT. An empty function
// removes it.
using FileSystemHook = std::function<std::optional<FileSystemFamily>(const QString& folderPath)>;
void setFileSystemHookForTesting(FileSystemHook hook);

// The same existence question for many names of a few folders: the folder is opened
// once and each name is looked up inside it, which spares the kernel walking the whole
// path again for every name. Not thread-safe: one per thread.
class FolderQuery
{
public:
    FolderQuery() = default;
    ~FolderQuery();
    FolderQuery(const FolderQuery&) = delete;
    FolderQuery& operator=(const FolderQuery&) = delete;

    // Whether `name` exists in `folderPath`, following links; failures answer no.
    bool exists(const QString& folderPath, const QString& name);
    // The identity of the entry that the folder finds under `name` (a final link not
    // followed), or nothing when the folder has no such entry or cannot be asked.
    // The seam for tests of folders that this machine cannot make, such as
    // case-insensitive ones, replaces this answer.
    std::optional<FileIdentity> entry(const QString& folderPath, const QString& name);

    using EntryHook = std::function<std::optional<std::optional<FileIdentity>>(const QString& folderPath,
                                                                               const QString& name)>;
    // Test-only: when set, the hook answers entry() first; an empty outer optional
    // lets the disk answer. An empty function removes it.
    static void setEntryHookForTesting(EntryHook hook);

private:
    bool openFolder(const QString& folderPath);
    void close();
    QString m_folder;
    int m_fd = -1;
};

// The entries of one folder, each kept under a loose key: compatibility composition
// with full case folding (and the dotless i folded onto i). Two names that any file
// system we know takes for the same entry - case-insensitive, normalising or not -
// have the same loose key, so a name whose key is absent cannot exist in the folder,
// and one listing answers most of thousands of existence questions. A name whose key
// is present still has to be asked of the disk.
class FolderListing
{
public:
    explicit FolderListing(const QString& folderPath);

    // A listing from a reading of the folder made elsewhere: every entry's name, hidden
    // ones too, as the bytes the folder holds it under, then finish(), told whether the
    // reading was whole.
    class Builder
    {
    public:
        void add(const char* name, size_t length);
        std::shared_ptr<const FolderListing> finish(bool whole);

    private:
        friend class FolderListing;
        std::vector<quint64> m_loose;
        std::vector<quint64> m_exact;
    };

    // False when the folder could not be read whole: then the listing cannot rule
    // anything out.
    bool isValid() const { return m_valid; }
    // False only when nothing of that name can exist in the folder.
    bool mayContain(const QString& name) const;
    // How many entries share the loose key of `name` (more when hashes collide), and
    // whether an entry has exactly its bytes (a hash collision may answer yes too).
    quint32 looseCount(const QString& name) const;
    bool mayHoldExactly(QStringView name) const;

    // A 64-bit hash of the loose key: two names with one key have one hash. Kept as
    // hashes, a listing of 20,000 names is one small open-addressed table; a collision
    // only sends one more name on to the disk.
    static quint64 looseHash(QStringView name);

    // A hash of the exact bytes of a name.
    static quint64 exactHash(QStringView name);

private:
    FolderListing() = default;
    void fill(const std::vector<quint64>& loose, const std::vector<quint64>& exact);

    // Open addressing over hashes (0 marks an empty slot): the table that every look-up
    // touches stays at 8 bytes a slot; counts lie beside it, read on a hit only.
    struct Table {
        std::vector<quint64> hashes;
        std::vector<quint32> counts; // empty when not counted
    };
    static void addHash(Table& table, size_t mask, quint64 hash);
    static qsizetype findHash(const Table& table, size_t mask, quint64 hash); // -1: absent

    Table m_loose; // loose hashes, counted
    Table m_exact; // exact hashes
    size_t m_mask = 0;
    bool m_valid = false;
};

// Listings kept between plans, one owner's: the plan cache of a file list. Reading a
// folder of 20,000 names costs milliseconds, and a preview asks again after every
// keystroke: a listing is kept while the folder's own change times show that no entry
// was added, removed or renamed since it was read. That is trusted only on local file
// systems, and only once the folder's last change lies clearly before the reading
// began (a change within the same clock tick could leave the times as they were);
// otherwise the folder is read again. At most a few folders are kept, the least
// recently used dropped first. Not thread-safe: one thread at a time.
class FolderListings
{
    // What changes in a folder's own status when an entry is added, removed or renamed.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modifiedSeconds = 0;
        qint64 modifiedNanoseconds = 0;
        qint64 changedSeconds = 0;
        qint64 changedNanoseconds = 0;
        qint64 size = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

public:
    // The listing of a folder as it stands now.
    std::shared_ptr<const FolderListing> current(const QString& folderPath);
    // Whether `listing` is the one kept for the folder and the folder still shows no
    // change since it was read: then current() would answer with it. Reads no folder.
    bool isCurrent(const QString& folderPath, const FolderListing* listing);

    // A listing that another reading of a folder made (adding a folder reads it anyway),
    // on any thread: begin() just before that reading, done() just after it. Adopted,
    // it is kept exactly when current() would have kept a listing read then.
    class Reading
    {
    public:
        static Reading begin(const QString& folderPath);
        void done(std::shared_ptr<const FolderListing> listing);

    private:
        friend class FolderListings;
        QString m_folder;
        Stamp m_before;
        qint64 m_readFrom = 0;
        std::shared_ptr<const FolderListing> m_listing; // set when it may be kept
    };
    void adopt(Reading reading);

    bool isEmpty() const { return m_kept.isEmpty(); }
    void clear();

private:
    struct Kept {
        Stamp stamp;
        std::shared_ptr<const FolderListing> listing;
        quint64 lastUse = 0;
    };
    static bool stampOf(const QByteArray& native, Stamp& stamp);
    static bool settledBefore(const Stamp& stamp, qint64 readFromNanoseconds);
    void keep(const QString& folderPath, const Stamp& stamp, std::shared_ptr<const FolderListing> listing);

    QHash<QString, Kept> m_kept;
    quint64 m_useCounter = 0;
};
