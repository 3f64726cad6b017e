// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileQuery.h"

#include "platform/FileUrl.h"

#include <QHash>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/vfs.h>
#elif defined(Q_OS_MACOS)
#include <sys/mount.h>
#include <sys/param.h>
#endif

namespace
{

#ifndef Q_OS_WIN
bool statPath(const QString& path, struct stat* st)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = NativePath::encode(path);
    // An embedded NUL would make stat() answer for a different, shorter path.
    if (native.contains('\0'))
        return false;
    return ::stat(native.constData(), st) == 0;
}
#endif

std::mutex g_entryHookLock;
FolderQuery::EntryHook g_entryHook;

#ifdef Q_OS_LINUX
// What the local file systems we know promise about their folders: times that follow
// every change of an entry, and listings that give each entry its own inode number.
enum class LocalTrait { changeTimes, listedInodes };

bool isLocalFileSystem(const QByteArray& native, LocalTrait trait)
{
    struct statfs fs;
    if (::statfs(native.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x9123683EUL: // btrfs
    case 0x58465342UL: // xfs
    case 0x01021994UL: // tmpfs
    case 0xF2F52010UL: // f2fs
        return true;
    case 0x2FC12FC1UL: // zfs
        return trait == LocalTrait::changeTimes;
    default:
        return false;
    }
}
#endif

} // namespace

namespace
{
std::atomic<int> g_modesStored{-1}; // the test seam: -1 asks the file system
}

bool storesFileModes(int fd)
{
    if (const int told = g_modesStored.load(std::memory_order_relaxed); told >= 0)
        return told == 1;
#ifdef Q_OS_LINUX
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x4D44UL:     // FAT (vfat, msdos)
    case 0x2011BAB0UL: // exfat
    case 0x5346544EUL: // ntfs
    case 0x7366746EUL: // ntfs3
    case 0x517BUL:     // smb
    case 0xFE534D42UL: // smb2
    case 0xFF534D42UL: // cifs
        return false;
    default:
        return true;
    }
#else
    Q_UNUSED(fd);
    return true;
#endif
}

void setStoresFileModesForTesting(std::optional<bool> stored)
{
    g_modesStored.store(stored ? int(*stored) : -1, std::memory_order_relaxed);
}

std::optional<FileIdentity> entryIdentity(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return std::nullopt;
#else
    const QByteArray native = NativePath::encode(path);
    struct stat st;
    if (native.isEmpty() || native.contains('\0') || ::lstat(native.constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
#endif
}

#ifdef Q_OS_LINUX
namespace
{

// A field of /proc/self/mountinfo, whose spaces, tabs, newlines and backslashes are
// written as three octal digits after a backslash.
QByteArray unescapedMountField(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        auto octal = [&](qsizetype k) { return field[k] >= '0' && field[k] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Whether some volume is mounted directly inside the folder (on a file or a folder of
// it), as this process sees the mounts. True when the table cannot be read.
bool hasMountInside(const QByteArray& resolvedFolder)
{
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    QByteArray table;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return true;
        }
        if (n == 0)
            break;
        table.append(buffer, n);
    }
    ::close(fd);
    const QByteArray prefix = resolvedFolder.endsWith('/') ? resolvedFolder : resolvedFolder + '/';
    for (qsizetype start = 0; start < table.size();) {
        qsizetype stop = table.indexOf('\n', start);
        if (stop < 0)
            stop = table.size();
        const QByteArrayView line = QByteArrayView(table).sliced(start, stop - start);
        start = stop + 1;
        // Fields: mount ID, parent ID, major:minor, root, mount point, ...
        qsizetype at = 0;
        for (int field = 0; field < 4 && at >= 0; ++field) {
            at = line.indexOf(' ', at);
            if (at >= 0)
                ++at;
        }
        if (at < 0)
            continue;
        qsizetype end = line.indexOf(' ', at);
        if (end < 0)
            end = line.size();
        const QByteArray point = unescapedMountField(line.sliced(at, end - at));
        if (point.size() > prefix.size() && point.startsWith(prefix) &&
            !point.sliced(prefix.size()).contains('/'))
            return true;
    }
    return false;
}

} // namespace
#endif

std::optional<quint64> deviceOfListedEntries(const QString& folderPath)
{
#ifdef Q_OS_LINUX
    const QByteArray native = NativePath::encode(folderPath);
    if (native.isEmpty() || native.contains('\0'))
        return std::nullopt;
    if (!isLocalFileSystem(native, LocalTrait::listedInodes))
        return std::nullopt;
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    char* resolved = ::realpath(native.constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const bool mounted = hasMountInside(QByteArray(resolved));
    ::free(resolved);
    if (mounted)
        return std::nullopt;
    return quint64(st.st_dev);
#else
    Q_UNUSED(folderPath);
    return std::nullopt;
#endif
}

void FolderQuery::setEntryHookForTesting(EntryHook hook)
{
    std::lock_guard guard(g_entryHookLock);
    g_entryHook = std::move(hook);
}

bool pathExists(const QString& path)
{
#ifdef Q_OS_WIN
    return !path.isEmpty() && QFileInfo::exists(path);
#else
    struct stat st;
    return statPath(path, &st);
#endif
}

bool isDirectory(const QString& path)
{
#ifdef Q_OS_WIN
    return !path.isEmpty() && QFileInfo(path).isDir();
#else
    struct stat st;
    return statPath(path, &st) && S_ISDIR(st.st_mode);
#endif
}

FolderQuery::~FolderQuery()
{
    close();
}

void FolderQuery::close()
{
#ifndef Q_OS_WIN
    if (m_fd >= 0)
        ::close(m_fd);
#endif
    m_fd = -1;
}

bool FolderQuery::openFolder(const QString& folderPath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folderPath);
    return false;
#else
    if (folderPath != m_folder || m_fd < 0) {
        close();
        m_folder = folderPath;
        const QByteArray native = NativePath::encode(folderPath);
        if (!native.isEmpty() && !native.contains('\0'))
            m_fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    return m_fd >= 0;
#endif
}

namespace
{

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != u"." && name != u"..";
}

QString joined(const QString& folderPath, const QString& name)
{
    return folderPath.endsWith(u'/') ? folderPath + name : folderPath + u'/' + name;
}

} // namespace

bool FolderQuery::exists(const QString& folderPath, const QString& name)
{
#ifdef Q_OS_WIN
    return pathExists(joined(folderPath, name));
#else
    if (!isPlainName(name) || !openFolder(folderPath))
        return pathExists(joined(folderPath, name));
    const QByteArray native = NativePath::encode(name);
    if (native.contains('\0'))
        return false;
    struct stat st;
    return ::fstatat(m_fd, native.constData(), &st, 0) == 0;
#endif
}

std::optional<FileIdentity> FolderQuery::entry(const QString& folderPath, const QString& name)
{
    {
        std::lock_guard guard(g_entryHookLock);
        if (g_entryHook) {
            if (auto answer = g_entryHook(folderPath, name))
                return *answer;
        }
    }
#ifdef Q_OS_WIN
    return entryIdentity(joined(folderPath, name));
#else
    if (!isPlainName(name) || !openFolder(folderPath))
        return entryIdentity(joined(folderPath, name));
    const QByteArray native = NativePath::encode(name);
    struct stat st;
    if (native.contains('\0') || ::fstatat(m_fd, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
#endif
}

namespace
{

// FNV-1a over the bytes of a key in UTF-8; lower-cases ASCII letters as it goes.
class KeyHash
{
public:
    void addLowered(char c)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        m_hash = (m_hash ^ quint64(static_cast<unsigned char>(c))) * 0x100000001B3ull;
    }
    quint64 value() const { return m_hash; }

private:
    quint64 m_hash = 0xCBF29CE484222325ull;
};

bool isAsciiBytes(const char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

// Compatibility composition with case folding is the loosest of the equivalences that
// file systems apply; a looser key only sends more names on to the disk.
quint64 unicodeLooseHash(QStringView name)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* form = icu::Normalizer2::getNFKCCasefoldInstance(status);
    std::string key;
    if (U_SUCCESS(status)) {
        const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(name.utf16()),
                                        int32_t(name.size()));
        icu::UnicodeString folded = form->normalize(source, status);
        // Upper-case tables fold the dotless i onto I, and so onto i.
        folded.findAndReplace(icu::UnicodeString(char16_t(0x0131)), icu::UnicodeString(u'i'));
        folded.toUTF8String(key);
    }
    if (U_FAILURE(status))
        key = name.toString().toLower().toStdString();
    KeyHash hash;
    for (char c : key)
        hash.addLowered(c);
    return hash.value();
}

} // namespace

static bool isAsciiText(QStringView name)
{
    for (QChar c : name)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

quint64 FolderListing::looseHash(QStringView name)
{
    KeyHash hash;
    for (QChar c : name) {
        if (c.unicode() >= 0x80)
            return unicodeLooseHash(name);
        hash.addLowered(char(c.unicode()));
    }
    return hash.value();
}

quint64 FolderListing::exactHash(QStringView name)
{
    quint64 h = 0xCBF29CE484222325ull;
    auto add = [&h](unsigned char c) { h = (h ^ quint64(c)) * 0x100000001B3ull; };
    if (isAsciiText(name)) {
        for (QChar c : name)
            add(static_cast<unsigned char>(c.unicode()));
        return h;
    }
    for (char c : NativePath::encode(name))
        add(static_cast<unsigned char>(c));
    return h;
}

FolderListing::FolderListing(const QString& folderPath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folderPath);
#else
    const QByteArray native = NativePath::encode(folderPath);
    if (native.isEmpty() || native.contains('\0'))
        return;
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return;
    Builder builder;
    errno = 0;
    while (const dirent* entry = ::readdir(dir))
        builder.add(entry->d_name, std::strlen(entry->d_name));
    // A listing cut short by an error could miss the very name asked about.
    const bool whole = errno == 0;
    ::closedir(dir);
    if (whole)
        fill(builder.m_loose, builder.m_exact);
#endif
}

void FolderListing::Builder::add(const char* name, size_t length)
{
    quint64 e = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < length; ++i)
        e = (e ^ quint64(static_cast<unsigned char>(name[i]))) * 0x100000001B3ull;
    m_exact.push_back(e);
    if (isAsciiBytes(name, length)) {
        KeyHash hash;
        for (size_t i = 0; i < length; ++i)
            hash.addLowered(name[i]);
        m_loose.push_back(hash.value());
        return;
    }
    // Names that are not valid UTF-8 get the key of their escaped text, as the names
    // asked about are escaped the same way.
    m_loose.push_back(unicodeLooseHash(NativePath::decode(QByteArrayView(name, qsizetype(length)))));
}

std::shared_ptr<const FolderListing> FolderListing::Builder::finish(bool whole)
{
    std::shared_ptr<FolderListing> listing(new FolderListing());
#ifndef Q_OS_WIN
    if (whole)
        listing->fill(m_loose, m_exact);
#else
    Q_UNUSED(whole);
#endif
    m_loose = {};
    m_exact = {};
    return listing;
}

void FolderListing::fill(const std::vector<quint64>& loose, const std::vector<quint64>& exact)
{
    m_valid = true;
    size_t capacity = 16;
    while (capacity < 2 * loose.size())
        capacity *= 2;
    m_loose.hashes.assign(capacity, 0);
    m_loose.counts.assign(capacity, 0);
    m_exact.hashes.assign(capacity, 0);
    m_mask = capacity - 1;
    for (quint64 hash : loose)
        addHash(m_loose, m_mask, hash);
    for (quint64 hash : exact)
        addHash(m_exact, m_mask, hash);
}

namespace
{

// The slot of a hash: FNV leaves its low bits poorly mixed.
size_t slotOf(quint64 hash)
{
    return size_t((hash ^ (hash >> 29)) * 0x9E3779B97F4A7C15ull >> 20);
}

} // namespace

void FolderListing::addHash(Table& table, size_t mask, quint64 hash)
{
    hash = hash == 0 ? 1 : hash;
    for (size_t at = slotOf(hash) & mask;; at = (at + 1) & mask) {
        if (table.hashes[at] == 0)
            table.hashes[at] = hash;
        if (table.hashes[at] == hash) {
            if (!table.counts.empty())
                ++table.counts[at];
            return;
        }
    }
}

qsizetype FolderListing::findHash(const Table& table, size_t mask, quint64 hash)
{
    hash = hash == 0 ? 1 : hash;
    for (size_t at = slotOf(hash) & mask;; at = (at + 1) & mask) {
        if (table.hashes[at] == hash)
            return qsizetype(at);
        if (table.hashes[at] == 0)
            return -1;
    }
}

bool FolderListing::mayContain(const QString& name) const
{
    return looseCount(name) > 0;
}

quint32 FolderListing::looseCount(const QString& name) const
{
    if (!m_valid)
        return std::numeric_limits<quint32>::max();
    const qsizetype at = findHash(m_loose, m_mask, looseHash(name));
    return at < 0 ? 0 : m_loose.counts[size_t(at)];
}

bool FolderListing::mayHoldExactly(QStringView name) const
{
    return !m_valid || findHash(m_exact, m_mask, exactHash(name)) >= 0;
}

namespace
{

#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)

// The clock that file systems stamp changes with, read coarsely as they do.
qint64 fileClockNow()
{
    timespec now{};
#ifdef CLOCK_REALTIME_COARSE
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
    ::clock_gettime(CLOCK_REALTIME, &now);
#endif
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Local file systems whose folder times follow every change of their entries. Network
// file systems cache attributes and stamp with another machine's clock.
bool hasTrustworthyTimes(const QByteArray& native)
{
#if defined(Q_OS_LINUX)
    return isLocalFileSystem(native, LocalTrait::changeTimes);
#else
    struct statfs fs;
    if (::statfs(native.constData(), &fs) != 0)
        return false;
    return std::strcmp(fs.f_fstypename, "apfs") == 0 || std::strcmp(fs.f_fstypename, "hfs") == 0;
#endif
}

#endif

// A few folders are enough: a list rarely spans more, and each costs 8 bytes a name.
constexpr qsizetype kKeptFolders = 32;

} // namespace

bool FolderListings::stampOf(const QByteArray& native, Stamp& stamp)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
#ifdef Q_OS_MACOS
    const timespec modified = st.st_mtimespec;
    const timespec changed = st.st_ctimespec;
#else
    const timespec modified = st.st_mtim;
    const timespec changed = st.st_ctim;
#endif
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedSeconds = qint64(modified.tv_sec);
    stamp.modifiedNanoseconds = qint64(modified.tv_nsec);
    stamp.changedSeconds = qint64(changed.tv_sec);
    stamp.changedNanoseconds = qint64(changed.tv_nsec);
    return true;
#else
    Q_UNUSED(native);
    Q_UNUSED(stamp);
    return false;
#endif
}

// A change of an entry made after the reading began stamps the folder's modification
// time with a later time than the one it has, as long as that lies a whole tick of the
// file system's clock before. Whole seconds (no nanoseconds) mean a coarse file system:
// FAT counts in two seconds.
bool FolderListings::settledBefore(const Stamp& stamp, qint64 readFromNanoseconds)
{
    const qint64 last = stamp.modifiedSeconds * 1000000000 + stamp.modifiedNanoseconds;
    const bool fine = stamp.modifiedNanoseconds != 0;
    const qint64 margin = fine ? qint64(100) * 1000000 : qint64(3) * 1000000000;
    return last + margin < readFromNanoseconds;
}

void FolderListings::clear()
{
    m_kept.clear();
    m_kept.squeeze();
    m_useCounter = 0;
}

bool FolderListings::isCurrent(const QString& folderPath, const FolderListing* listing)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    const auto found = m_kept.find(folderPath);
    if (!listing || found == m_kept.end() || found->listing.get() != listing)
        return false;
    const QByteArray native = NativePath::encode(folderPath);
    Stamp now;
    if (native.isEmpty() || native.contains('\0') || !stampOf(native, now) || !(now == found->stamp))
        return false;
    found->lastUse = ++m_useCounter;
    return true;
#else
    Q_UNUSED(folderPath);
    Q_UNUSED(listing);
    return false;
#endif
}

std::shared_ptr<const FolderListing> FolderListings::current(const QString& folderPath)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    const QByteArray native = NativePath::encode(folderPath);
    Stamp before;
    if (native.isEmpty() || native.contains('\0') || !stampOf(native, before))
        return std::make_shared<const FolderListing>(folderPath);
    const auto found = m_kept.find(folderPath);
    if (found != m_kept.end() && found->stamp == before) {
        found->lastUse = ++m_useCounter;
        return found->listing;
    }

    const qint64 readFrom = fileClockNow();
    auto listing = std::make_shared<const FolderListing>(folderPath);
    Stamp after;
    const bool keepIt = listing->isValid() && stampOf(native, after) && after == before &&
                        settledBefore(before, readFrom) && hasTrustworthyTimes(native);
    if (!keepIt) {
        m_kept.remove(folderPath);
        return listing;
    }
    keep(folderPath, before, listing);
    return listing;
#else
    return std::make_shared<const FolderListing>(folderPath);
#endif
}

void FolderListings::keep(const QString& folderPath, const Stamp& stamp,
                          std::shared_ptr<const FolderListing> listing)
{
    if (m_kept.size() >= kKeptFolders && !m_kept.contains(folderPath)) {
        auto oldest = m_kept.begin();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        m_kept.erase(oldest);
    }
    m_kept.insert(folderPath, Kept{stamp, std::move(listing), ++m_useCounter});
}

FolderListings::Reading FolderListings::Reading::begin(const QString& folderPath)
{
    Reading reading;
    reading.m_folder = folderPath;
#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    const QByteArray native = NativePath::encode(folderPath);
    if (native.isEmpty() || native.contains('\0') || !stampOf(native, reading.m_before))
        reading.m_folder.clear(); // nothing to vouch for the listing
    // The clock is read after the stamp, as current() does: a folder changed just
    // before cannot pass for settled.
    reading.m_readFrom = fileClockNow();
#else
    reading.m_folder.clear();
#endif
    return reading;
}

void FolderListings::Reading::done(std::shared_ptr<const FolderListing> listing)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    if (m_folder.isEmpty() || !listing || !listing->isValid())
        return;
    const QByteArray native = NativePath::encode(m_folder);
    Stamp after;
    if (stampOf(native, after) && after == m_before && settledBefore(m_before, m_readFrom) &&
        hasTrustworthyTimes(native))
        m_listing = std::move(listing);
#else
    Q_UNUSED(listing);
#endif
}

void FolderListings::adopt(Reading reading)
{
    if (reading.m_listing)
        keep(reading.m_folder, reading.m_before, std::move(reading.m_listing));
}
