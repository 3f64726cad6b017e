#include "platform/FileQuery.h"

#include <QFile>
#include <QStringDecoder>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <cstring>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
bool statPath(const QString& path, struct stat* st)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    // An embedded NUL would make stat() answer for a different, shorter path.
    if (native.contains('\0'))
        return false;
    return ::stat(native.constData(), st) == 0;
}
#endif

}  // namespace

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

FolderQuery::~FolderQuery() { close(); }

void FolderQuery::close()
{
#ifndef Q_OS_WIN
    if (m_fd >= 0)
        ::close(m_fd);
#endif
    m_fd = -1;
}

bool FolderQuery::exists(const QString& folderPath, const QString& name)
{
    const QString joined = folderPath.endsWith(u'/') ? folderPath + name : folderPath + u'/' + name;
#ifdef Q_OS_WIN
    return pathExists(joined);
#else
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
        return pathExists(joined);
    if (folderPath != m_folder || m_fd < 0) {
        close();
        m_folder = folderPath;
        const QByteArray native = QFile::encodeName(folderPath);
        if (!native.contains('\0'))
            m_fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (m_fd < 0)
        return pathExists(joined);
    const QByteArray native = QFile::encodeName(name);
    if (native.contains('\0'))
        return false;
    struct stat st;
    return ::fstatat(m_fd, native.constData(), &st, 0) == 0;
#endif
}

namespace {

// FNV-1a over the bytes of a key in UTF-8; lower-cases ASCII letters as it goes.
class KeyHash {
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
        const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(name.utf16()), int32_t(name.size()));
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

}  // namespace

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

FolderListing::FolderListing(const QString& folderPath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folderPath);
#else
    const QByteArray native = QFile::encodeName(folderPath);
    if (native.isEmpty() || native.contains('\0'))
        return;
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        const size_t length = std::strlen(name);
        if (isAsciiBytes(name, length)) {
            KeyHash hash;
            for (size_t i = 0; i < length; ++i)
                hash.addLowered(name[i]);
            m_hashes.push_back(hash.value());
            continue;
        }
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decode(QByteArrayView(name, qsizetype(length)));
        if (decode.hasError()) {
            ::closedir(dir);
            m_hashes.clear();
            return;
        }
        m_hashes.push_back(unicodeLooseHash(text));
    }
    // A listing cut short by an error could miss the very name asked about.
    m_valid = errno == 0;
    ::closedir(dir);
    std::sort(m_hashes.begin(), m_hashes.end());
#endif
}

bool FolderListing::mayContain(const QString& name) const
{
    return !m_valid || std::binary_search(m_hashes.begin(), m_hashes.end(), looseHash(name));
}
