// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RuntimeLibrary.h"

#include <windows.h>

namespace RuntimeLibrary
{

void* open(const std::string& fileName)
{
    return reinterpret_cast<void*>(::LoadLibraryA(fileName.c_str()));
}

void* symbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace RuntimeLibrary
