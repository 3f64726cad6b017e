// SPDX-License-Identifier: GPL-3.0-or-later
// What every system shares; the system calls are in FileQuery_posix.cpp (with
// FileQuery_linux.cpp or FileQuery_mac.cpp) and FileQuery_win.cpp.
#include "platform/FileQuery.h"

#include "platform/FileQueryDetail.h"
#include "platform/FileUrl.h"

#include <QHash>
#include <QJsonValue>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <atomic>
#include <limits>
#include <mutex>
#include <string>

namespace
{

std::mutex g_entryHookLock;
FolderQuery::EntryHook g_entryHook;
std::mutex g_fileSystemHookLock;
FileSystemHook g_fileSystemHook;
std::atomic<int> g_modesStored{-1}; // the test seam: -1 asks the file system

} // namespace

namespace FileQueryDetail
{

std::optional<std::optional<FileIdentity>> hookedEntry(const QString& folderPath, const QString& name)
{
    std::lock_guard guard(g_entryHookLock);
    if (!g_entryHook)
        return std::nullopt;
    return g_entryHook(folderPath, name);
}

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != u"." && name != u"..";
}

QString joined(const QString& folderPath, const QString& name)
{
    return folderPath.endsWith(u'/') ? folderPath + name : folderPath + u'/' + name;
}

} // namespace FileQueryDetail

QByteArray identityText(const FileIdentity& id)
{
    return QByteArray::number(id.device) + ':' + QByteArray::number(id.inode);
}

std::optional<FileIdentity> identityFromText(QByteArrayView text)
{
    auto decimal = [](QByteArrayView digits) -> std::optional<quint64> {
        if (digits.isEmpty() || digits.size() > 20)
            return std::nullopt;
        for (char c : digits)
            if (c < '0' || c > '9')
                return std::nullopt;
        bool ok = false;
        const quint64 n = digits.toULongLong(&ok);
        return ok ? std::optional(n) : std::nullopt;
    };
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const std::optional<quint64> device = decimal(text.first(colon));
    const std::optional<quint64> inode = decimal(text.sliced(colon + 1));
    if (!device || !inode)
        return std::nullopt;
    return FileIdentity{*device, *inode};
}

std::optional<std::optional<FileIdentity>> optionalIdentity(const QJsonValue& member)
{
    if (member.isUndefined())
        return std::optional<FileIdentity>();
    if (!member.isString())
        return std::nullopt;
    const std::optional<FileIdentity> id = identityFromText(member.toString().toLatin1());
    if (!id)
        return std::nullopt;
    return std::optional<std::optional<FileIdentity>>(std::in_place, *id);
}

FileSystemFamily fileSystemFamily(const QString& folderPath)
{
    {
        std::lock_guard guard(g_fileSystemHookLock);
        if (g_fileSystemHook) {
            if (const std::optional<FileSystemFamily> answer = g_fileSystemHook(folderPath))
                return *answer;
        }
    }
    return FileQueryDetail::systemFileSystemFamily(folderPath);
}

bool storesFileModes(int fd)
{
    if (const int told = g_modesStored.load(std::memory_order_relaxed); told >= 0)
        return told == 1;
    return FileQueryDetail::systemStoresFileModes(fd);
}

void setStoresFileModesForTesting(std::optional<bool> stored)
{
    g_modesStored.store(stored ? int(*stored) : -1, std::memory_order_relaxed);
}

void setFileSystemHookForTesting(FileSystemHook hook)
{
    std::lock_guard guard(g_fileSystemHookLock);
    g_fileSystemHook = std::move(hook);
}

void FolderQuery::setEntryHookForTesting(EntryHook hook)
{
    std::lock_guard guard(g_entryHookLock);
    g_entryHook = std::move(hook);
}

FolderQuery::~FolderQuery()
{
    close();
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

// A few folders are enough: a list rarely spans more, and each costs 8 bytes a name.
constexpr qsizetype kKeptFolders = 32;

} // namespace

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

void FolderListings::adopt(Reading reading)
{
    if (reading.m_listing)
        keep(reading.m_folder, reading.m_before, std::move(reading.m_listing));
}
