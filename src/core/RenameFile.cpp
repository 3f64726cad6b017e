// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RenameFile.h"

QString RenameFile::name() const
{
    return FileUrl::stemOf(url.lastPathComponent());
}

QString RenameFile::ext() const
{
    return url.pathExtension();
}
