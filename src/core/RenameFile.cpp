#include "core/RenameFile.h"

QString RenameFile::name() const { return FileUrl::stemOf(url.lastPathComponent()); }

QString RenameFile::ext() const { return url.pathExtension(); }
