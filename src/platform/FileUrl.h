// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QUrl;

// File names as the system stores them: any bytes but "/" and NUL. A path is kept as
// text with every byte that is not part of valid UTF-8 mapped to the lone surrogate
// U+DC00 + byte (0x80..0xFF), so that two byte names are always two texts and the
// exact bytes come back before every system call. Qt's own file classes decode such
// bytes as U+FFFD, which loses them: system calls take encode()'s bytes instead.
namespace NativePath
{

// Strict UTF-8; each byte outside a valid sequence becomes its escape.
QString decode(QByteArrayView bytes);
// The bytes back: escapes as their byte, everything else in UTF-8 (a lone surrogate
// that is no escape, which no decoded name holds, as U+FFFD).
QByteArray encode(QStringView path);
// The same bytes appended to `out`.
void appendEncoded(QByteArray& out, QStringView path);
// Whether the text holds an escaped byte.
bool hasEscapes(QStringView text);
// The text to show: each escaped byte as U+FFFD. Never used to find a file.
QString displayed(const QString& text);
// The same bytes decoded again: what a name built by joining pieces of names really
// is once it reaches the disk (two escaped bytes can join into one valid letter).
QString settled(const QString& text);

// The folder the process runs in, or nothing (with errno's value in `error`) when the
// system cannot tell, such as in a folder whose path is longer than the system allows.
std::optional<QString> currentFolder(int* error = nullptr);
// A path given on a command line made absolute against currentFolder(), "." and ".."
// resolved as text; nothing when it is relative and the current folder is unknown.
std::optional<QString> absolute(const QString& path, int* error = nullptr);

// The path of a file: URL, its percent-escaped bytes taken as they are (QUrl's own
// toLocalFile() turns bytes that are not UTF-8 into U+FFFD); nothing for other URLs.
std::optional<QString> localPathOf(const QUrl& url);

// A path that Qt's own file classes handed over, where every byte that is not UTF-8
// already became U+FFFD, matched back to the entries it may stand for: each component
// with U+FFFD is looked up among its folder's real names. Several look-alikes give
// several paths, those that exist; when none does, the path comes back as it is.
std::vector<QString> resolveLossy(const QString& path);

} // namespace NativePath

// An absolute file location. Two URLs are the same file only when their paths are
// equal exactly as they stand: no normalisation, no link resolution. The path
// operations follow the platform rules the renaming relies on: the extension is the
// text after the last "." of the last component, provided that the stem before it
// is not empty (".profile" has no extension, "a." has none either).
class FileUrl
{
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

inline size_t qHash(const FileUrl& url, size_t seed = 0)
{
    return qHash(url.path(), seed);
}

template <> struct std::hash<FileUrl> {
    size_t operator()(const FileUrl& url) const noexcept { return qHash(url.path()); }
};
