#include "platform/FileQuery.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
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
