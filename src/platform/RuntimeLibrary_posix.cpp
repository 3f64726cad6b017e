// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RuntimeLibrary.h"

#include <dlfcn.h>

namespace RuntimeLibrary
{

void* open(const std::string& fileName)
{
    return ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* symbol(void* library, const char* name)
{
    return ::dlsym(library, name);
}

} // namespace RuntimeLibrary
