// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QVariantList>
#include <QXmlStreamReader>

namespace
{

QMutex overrideLock;
QString resourcesOverride;

// Deeper nesting than this is no Info.plist we wrote; refusing it keeps a hostile
// file from exhausting the stack.
constexpr int kMaxDepth = 128;

// Property-list files of ours are a few kilobytes; anything past this is refused
// rather than read into memory.
constexpr qint64 kMaxFileSize = qint64(64) * 1024 * 1024;

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
#ifdef Q_OS_LINUX
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
#else
    return QDir::currentPath();
#endif
}

bool isPlainComponent(const QString& text)
{
    return !text.contains(u'/') && !text.contains(u'\\') && text != QLatin1String("..") &&
           text != QLatin1String(".");
}

std::optional<QVariant> readValue(QXmlStreamReader& xml, int depth);

std::optional<QVariant> readArray(QXmlStreamReader& xml, int depth)
{
    QVariantList list;
    while (xml.readNextStartElement()) {
        auto value = readValue(xml, depth + 1);
        if (!value)
            return std::nullopt;
        list.append(std::move(*value));
    }
    if (xml.hasError())
        return std::nullopt;
    return QVariant(list);
}

std::optional<QVariant> readDict(QXmlStreamReader& xml, int depth)
{
    QVariantMap map;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key"))
            return std::nullopt;
        const QString key = xml.readElementText();
        if (xml.hasError() || !xml.readNextStartElement())
            return std::nullopt;
        auto value = readValue(xml, depth + 1);
        if (!value)
            return std::nullopt;
        map.insert(key, *value);
    }
    if (xml.hasError())
        return std::nullopt;
    return QVariant(map);
}

std::optional<QVariant> readScalar(QXmlStreamReader& xml)
{
    const QStringView name = xml.name();
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool value = name == QLatin1String("true");
        if (!xml.readElementText().isEmpty() || xml.hasError())
            return std::nullopt;
        return QVariant(value);
    }
    const QString text = xml.readElementText();
    if (xml.hasError())
        return std::nullopt;
    if (name == QLatin1String("string"))
        return QVariant(text);
    if (name == QLatin1String("integer")) {
        bool ok = false;
        const qint64 value = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
    }
    if (name == QLatin1String("real")) {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
    }
    if (name == QLatin1String("date")) {
        const QDateTime value = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        return value.isValid() ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
    }
    if (name == QLatin1String("data")) {
        QByteArray base64 = text.toLatin1();
        base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional<QVariant>(QVariant(*decoded)) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QVariant> readValue(QXmlStreamReader& xml, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    if (xml.name() == QLatin1String("dict"))
        return readDict(xml, depth);
    if (xml.name() == QLatin1String("array"))
        return readArray(xml, depth);
    return readScalar(xml);
}

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

namespace Bundle
{

QString resourcesPath()
{
    {
        QMutexLocker locker(&overrideLock);
        if (!resourcesOverride.isEmpty())
            return resourcesOverride;
    }
    const QString exeFolder = executableFolder();
    QString shared = QDir::cleanPath(exeFolder + QStringLiteral("/../share/nomira"));
#ifdef Q_OS_MACOS
    // Inside an application bundle the resources sit in Contents/Resources.
    if (!QFileInfo(shared).isDir()) {
        const QString bundled = QDir::cleanPath(exeFolder + QStringLiteral("/../Resources"));
        if (QFileInfo(bundled).isDir())
            return bundled;
    }
#endif
    return shared;
}

void setResourcesPathOverride(const QString& path)
{
    QMutexLocker locker(&overrideLock);
    resourcesOverride = path;
}

QVariantMap infoDictionary()
{
    const FileUrl url = FileUrl::fromPath(resourcesPath() + QStringLiteral("/Info.plist"));
    return readDictionary(url).value_or(QVariantMap());
}

std::optional<FileUrl> urlForResource(const QString& name, const QString& extension,
                                      const QString& localization)
{
    if (name.isEmpty() || !isPlainComponent(name) || !isPlainComponent(extension) ||
        !isPlainComponent(localization))
        return std::nullopt;
    const QString file = extension.isEmpty() ? name : name + u'.' + extension;
    const QString root = resourcesPath();
    QStringList candidates;
    if (!localization.isEmpty())
        candidates << root + u'/' + localization + QStringLiteral(".lproj/") + file;
    candidates << root + u'/' + file;
    for (const QString& path : candidates) {
        if (QFileInfo(path).isFile())
            return FileUrl::fromPath(path);
    }
    return std::nullopt;
}

std::optional<QVariant> parsePropertyList(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        return std::nullopt;
    if (!xml.readNextStartElement())
        return std::nullopt;
    auto root = readValue(xml, 0);
    if (!root)
        return std::nullopt;
    // Nothing but the closing </plist> may follow the root value.
    if (xml.readNextStartElement() || xml.hasError())
        return std::nullopt;
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return std::nullopt;
    return root;
}

std::optional<QVariantMap> readDictionary(const FileUrl& url)
{
    const auto bytes = readWhole(url.path());
    if (!bytes)
        return std::nullopt;
    const auto root = parsePropertyList(*bytes);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return root->toMap();
}

} // namespace Bundle
