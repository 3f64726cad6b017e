// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Libraries opened at run time, for those whose loading, with the codec libraries
// they bring, no process should pay for before it needs them. Opened ones stay open.
namespace RuntimeLibrary
{

// The library of that file name, found where the system finds libraries; null when
// there is none.
void* open(const std::string& fileName);

// The address of the named function of the library; null when it has none.
void* symbol(void* library, const char* name);

// The named function into `function`; false when the library has none.
template <typename F> bool resolve(void* library, const char* name, F& function)
{
    function = library ? reinterpret_cast<F>(symbol(library, name)) : nullptr;
    return function != nullptr;
}

} // namespace RuntimeLibrary
