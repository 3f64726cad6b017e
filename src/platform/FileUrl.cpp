// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileUrl.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstring>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace NativePath
{

namespace
{

constexpr char16_t kEscapeBase = 0xDC00;

bool isEscape(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// The length of the valid UTF-8 sequence at `s` (of `n` bytes), or 0 when there is
// none: overlong forms, surrogates and values beyond U+10FFFF are not valid.
int sequenceLength(const unsigned char* s, qsizetype n)
{
    const unsigned char c = s[0];
    auto cont = [&](qsizetype i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i < n && s[i] >= lo && s[i] <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c == 0xE0)
        return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED)
        return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0)
        return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4)
        return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n && s[i] < 0x80)
        ++i;
    if (i == n)
        return QString::fromLatin1(bytes.data(), n);
    QString out;
    out.reserve(n);
    out.append(QLatin1StringView(bytes.data(), i));
    while (i < n) {
        if (s[i] < 0x80) {
            out.append(QChar(char16_t(s[i++])));
            continue;
        }
        const int length = sequenceLength(s + i, n - i);
        if (length == 0) {
            out.append(QChar(char16_t(kEscapeBase + s[i++])));
            continue;
        }
        char32_t c = length == 2 ? (s[i] & 0x1F) : length == 3 ? (s[i] & 0x0F) : (s[i] & 0x07);
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (s[i + k] & 0x3F);
        i += length;
        if (c >= 0x10000) {
            out.append(QChar::highSurrogate(c));
            out.append(QChar::lowSurrogate(c));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    return out;
}

QByteArray encode(QStringView path)
{
    QByteArray out;
    appendEncoded(out, path);
    return out;
}

void appendEncoded(QByteArray& out, QStringView path)
{
    // Written through a pointer into room for the longest form (three bytes per
    // unit; a surrogate pair's four bytes come from two units), then cut to size:
    // appending byte by byte costs more than the encoding itself on hot paths.
    const qsizetype n = path.size();
    const qsizetype start = out.size();
    out.resize(start + 3 * n);
    char* o = out.data() + start;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = path[i].unicode();
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(path[i + 1].unicode())) {
            const char32_t u = QChar::surrogateToUcs4(c, path[++i].unicode());
            *o++ = char(0xF0 | (u >> 18));
            *o++ = char(0x80 | ((u >> 12) & 0x3F));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
        } else if (isEscape(c)) {
            *o++ = char(c - kEscapeBase);
        } else if (QChar::isSurrogate(c)) {
            *o++ = '\xEF';
            *o++ = '\xBF';
            *o++ = '\xBD';
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    out.truncate(o - out.constData());
}

bool hasEscapes(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        else if (isEscape(c))
            return true;
    }
    return false;
}

QString displayed(const QString& text)
{
    if (!hasEscapes(text))
        return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < out.size() && QChar::isLowSurrogate(out[i + 1].unicode()))
            ++i;
        else if (isEscape(c))
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QString settled(const QString& text)
{
    if (!hasEscapes(text))
        return text;
    return decode(encode(text));
}

std::optional<QString> currentFolder(int* error)
{
#ifdef Q_OS_WIN
    if (error)
        *error = 0;
    return QDir::currentPath();
#else
    // A fixed buffer: past PATH_MAX no absolute path reaches the files anyway.
    char buffer[PATH_MAX + 1];
    if (::getcwd(buffer, sizeof buffer) == nullptr || buffer[0] != '/') {
        // A path too long for the buffer is too long for any system call too.
        if (error)
            *error = errno == ERANGE ? ENAMETOOLONG : errno == 0 ? ENOENT : errno;
        return std::nullopt;
    }
    return decode(QByteArrayView(buffer, qsizetype(std::strlen(buffer))));
#endif
}

std::optional<QString> absolute(const QString& path, int* error)
{
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    const std::optional<QString> base = currentFolder(error);
    if (!base)
        return std::nullopt;
    return QDir::cleanPath(*base + u'/' + path);
}

std::optional<QString> localPathOf(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
#ifdef Q_OS_WIN
    return url.toLocalFile();
#else
    return decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
#endif
}

std::vector<QString> resolveLossy(const QString& path)
{
    if (!path.contains(QChar(QChar::ReplacementCharacter)))
        return {path};
    std::vector<QString> found{QString()};
    const QStringList parts = path.split(u'/');
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QString& part = parts[k];
        auto joined = [&](const QString& base, const QString& name) {
            return k == 0 ? name : base + u'/' + name;
        };
        std::vector<QString> next;
        for (const QString& base : found) {
            bool matched = false;
#ifndef Q_OS_WIN
            if (part.contains(QChar(QChar::ReplacementCharacter))) {
                const QByteArray folder = encode(base.isEmpty() ? QStringLiteral("/") : base);
                if (DIR* dir = ::opendir(folder.constData())) {
                    while (const dirent* entry = ::readdir(dir)) {
                        if (QFile::decodeName(entry->d_name) == part) {
                            next.push_back(joined(base, decode(entry->d_name)));
                            matched = true;
                        }
                    }
                    ::closedir(dir);
                }
            }
#endif
            if (!matched)
                next.push_back(joined(base, part));
        }
        found = std::move(next);
    }
#ifndef Q_OS_WIN
    // A look-alike folder that does not hold the rest of the path is no answer.
    std::vector<QString> existing;
    for (QString& candidate : found) {
        struct stat st;
        if (::lstat(encode(candidate).constData(), &st) == 0)
            existing.push_back(std::move(candidate));
    }
    if (existing.empty())
        return {path};
    found = std::move(existing);
#endif
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace NativePath

namespace
{

// The last component's bounds in a path, ignoring trailing separators.
struct Component {
    qsizetype start = 0;
    qsizetype end = 0; // one past the last character
};

Component lastComponent(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    qsizetype slash = path.lastIndexOf(u'/', end - 1);
    if (end == 1 && path.at(0) == u'/')
        return {0, 1};
    return {slash + 1, end};
}

// Index of the dot that starts the extension in `name`, or -1.
qsizetype extensionDot(QStringView name)
{
    qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return -1;
    return dot;
}

} // namespace

FileUrl FileUrl::fromPath(const QString& absolutePath)
{
    FileUrl url;
    url.m_path = absolutePath;
    if (!absolutePath.isEmpty()) {
        const Component c = lastComponent(absolutePath);
        url.m_nameStart = qint32(c.start);
        url.m_nameEnd = qint32(c.end);
    }
    return url;
}

QString FileUrl::lastPathComponent() const
{
    if (m_path.isEmpty())
        return {};
    return m_path.mid(m_nameStart, m_nameEnd - m_nameStart);
}

QStringView FileUrl::lastPathComponentView() const
{
    if (m_path.isEmpty())
        return {};
    return QStringView(m_path).mid(m_nameStart, m_nameEnd - m_nameStart);
}

QStringView FileUrl::folderPathView() const
{
    if (m_path.isEmpty())
        return {};
    const Component c{m_nameStart, m_nameEnd};
    if (c.start == 0)
        return u"/";
    qsizetype end = c.start;
    while (end > 1 && m_path.at(end - 1) == u'/')
        --end;
    return QStringView(m_path).left(end);
}

QString FileUrl::pathExtension() const
{
    return extensionOf(lastPathComponent());
}

FileUrl FileUrl::deletingPathExtension() const
{
    if (m_path.isEmpty())
        return {};
    const Component c{m_nameStart, m_nameEnd};
    qsizetype dot = extensionDot(QStringView(m_path).mid(c.start, c.end - c.start));
    if (dot < 0)
        return *this;
    return fromPath(m_path.left(c.start + dot));
}

FileUrl FileUrl::deletingLastPathComponent() const
{
    if (m_path.isEmpty())
        return {};
    return fromPath(folderPathView().toString());
}

FileUrl FileUrl::appendingPathComponent(const QString& component) const
{
    if (m_path.endsWith(u'/'))
        return fromPath(m_path + component);
    return fromPath(m_path + u'/' + component);
}

FileUrl FileUrl::appendingPathExtension(const QString& extension) const
{
    const Component c{m_nameStart, m_nameEnd};
    return fromPath(m_path.left(c.end) + u'.' + extension + m_path.mid(c.end));
}

QString FileUrl::stemOf(const QString& name)
{
    qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

QString FileUrl::extensionOf(const QString& name)
{
    qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QStringView FileUrl::stemView(QStringView name)
{
    qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

QStringView FileUrl::extensionView(QStringView name)
{
    qsizetype dot = extensionDot(name);
    return dot < 0 ? QStringView() : name.mid(dot + 1);
}
