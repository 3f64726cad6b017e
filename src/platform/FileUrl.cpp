#include "platform/FileUrl.h"

namespace {

// The last component's bounds in a path, ignoring trailing separators.
struct Component {
    qsizetype start = 0;
    qsizetype end = 0;  // one past the last character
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

}  // namespace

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

QString FileUrl::pathExtension() const { return extensionOf(lastPathComponent()); }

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
