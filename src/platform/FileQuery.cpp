#include "platform/FileQuery.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <sys/stat.h>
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
