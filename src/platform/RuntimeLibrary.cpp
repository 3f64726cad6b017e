// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RuntimeLibrary.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace RuntimeLibrary
{

void* open(const std::string& fileName)
{
#ifdef Q_OS_WIN
    return reinterpret_cast<void*>(::LoadLibraryA(fileName.c_str()));
#else
    return ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void* symbol(void* library, const char* name)
{
#ifdef Q_OS_WIN
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return ::dlsym(library, name);
#endif
}

} // namespace RuntimeLibrary
