#pragma once

#include <QHash>
#include <QString>
#include <functional>

// An absolute file location. Two URLs are the same file only when their paths are
// equal exactly as they stand: no normalisation, no link resolution. The path
// operations follow the platform rules the renaming relies on: the extension is the
// text after the last "." of the last component, provided that the stem before it
// is not empty (".profile" has no extension, "a." has none either).
class FileUrl {
public:
    FileUrl() = default;
    static FileUrl fromPath(const QString& absolutePath);

    const QString& path() const { return m_path; }
    bool isEmpty() const { return m_path.isEmpty(); }

    QString lastPathComponent() const;
    // The same two pieces as views into path(), for hot loops that only compare them:
    // the last component, and the folder (what deletingLastPathComponent() leaves).
    QStringView lastPathComponentView() const;
    QStringView folderPathView() const;
    QString pathExtension() const;
    FileUrl deletingPathExtension() const;
    FileUrl deletingLastPathComponent() const;
    FileUrl appendingPathComponent(const QString& component) const;
    FileUrl appendingPathExtension(const QString& extension) const;

    // The same split applied to a bare name, so that a stem or an extension is
    // taken one way everywhere.
    static QString stemOf(const QString& name);
    static QString extensionOf(const QString& name);
    // The same pieces as views into `name`.
    static QStringView stemView(QStringView name);
    static QStringView extensionView(QStringView name);

    friend bool operator==(const FileUrl&, const FileUrl&) = default;

private:
    QString m_path;
    // Where the last component lies in the path (trailing separators excluded), found
    // once: hot loops ask for it many times per file.
    qint32 m_nameStart = 0;
    qint32 m_nameEnd = 0;
};

inline size_t qHash(const FileUrl& url, size_t seed = 0) { return qHash(url.path(), seed); }

template <>
struct std::hash<FileUrl> {
    size_t operator()(const FileUrl& url) const noexcept { return qHash(url.path()); }
};
