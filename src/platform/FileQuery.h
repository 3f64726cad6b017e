#pragma once

#include <QString>

// Yes/no questions about a path on disk. Both follow symbolic links, and any failure
// of the query (missing, unreadable parent, bad path) answers no.
bool pathExists(const QString& path);
bool isDirectory(const QString& path);
