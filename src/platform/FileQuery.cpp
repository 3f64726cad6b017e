#include "platform/FileQuery.h"

#include <QFile>
#include <QStringDecoder>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cerrno>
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

bool isAsciiBytes(const char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

std::string asciiLowered(const char* s, size_t n)
{
    std::string key(s, n);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return key;
}

// Compatibility composition with case folding is the loosest of the equivalences that
// file systems apply; a looser key only sends more names on to the disk.
std::string unicodeLooseKey(QStringView name)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* form = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status))
        return name.toString().toLower().toStdString();
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(name.utf16()), int32_t(name.size()));
    icu::UnicodeString folded = form->normalize(source, status);
    if (U_FAILURE(status))
        return name.toString().toLower().toStdString();
    // Upper-case tables fold the dotless i onto I, and so onto i.
    folded.findAndReplace(icu::UnicodeString(char16_t(0x0131)), icu::UnicodeString(u'i'));
    std::string key;
    folded.toUTF8String(key);
    return key;
}

}  // namespace

std::string FolderListing::looseKey(QStringView name)
{
    bool ascii = true;
    for (QChar c : name)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        std::string key(size_t(name.size()), '\0');
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char16_t c = name.at(i).unicode();
            key[size_t(i)] = char(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
        }
        return key;
    }
    return unicodeLooseKey(name);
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
            m_keys.insert(asciiLowered(name, length));
            continue;
        }
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decode(QByteArrayView(name, qsizetype(length)));
        if (decode.hasError()) {
            ::closedir(dir);
            m_keys.clear();
            return;
        }
        m_keys.insert(unicodeLooseKey(text));
    }
    // A listing cut short by an error could miss the very name asked about.
    m_valid = errno == 0;
    ::closedir(dir);
#endif
}

bool FolderListing::mayContain(const QString& name) const
{
    return !m_valid || m_keys.count(looseKey(name)) > 0;
}
