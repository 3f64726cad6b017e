#pragma once

#include <QString>

// Yes/no questions about a path on disk. Both follow symbolic links, and any failure
// of the query (missing, unreadable parent, bad path) answers no.
bool pathExists(const QString& path);
bool isDirectory(const QString& path);

// The same existence question for many names of a few folders: the folder is opened
// once and each name is looked up inside it, which spares the kernel walking the whole
// path again for every name. Not thread-safe: one per thread.
class FolderQuery {
public:
    FolderQuery() = default;
    ~FolderQuery();
    FolderQuery(const FolderQuery&) = delete;
    FolderQuery& operator=(const FolderQuery&) = delete;

    // Whether `name` exists in `folderPath`, following links; failures answer no.
    bool exists(const QString& folderPath, const QString& name);

private:
    void close();
    QString m_folder;
    int m_fd = -1;
};
