// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileOps.h"

struct dirent;

// What the POSIX moves of FileOps_posix.cpp ask of each Unix (FileOps_linux.cpp,
// FileOps_mac.cpp).
namespace FileOps::detail
{

// The no-replace rename of this system: 0, or -1 with errno set.
// With `folder` an open folder's handle (else AT_FDCWD), the names are in it.
int renameNoReplace(int folder, const char* from, const char* to);

// A handle of the folder that names can be looked up in, or -1.
int openFolderHandle(const char* nativePath);

// Fills in whether the listed entry is a folder or a link, from the listing or the
// entry's own status. False when the system hides the entry from its users.
bool readEntryKind(int folderFd, const dirent& listed, DirEntry& entry);

} // namespace FileOps::detail
