// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

// A new random UUID in its 36-character text form: upper-case hexadecimal digits in
// groups of 8, 4, 4, 4 and 12 joined by hyphens, no braces.
QString newUuidString();

// `count` of them, their randomness drawn in one request.
std::vector<QString> newUuidStrings(size_t count);
