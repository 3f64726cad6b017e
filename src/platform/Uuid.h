// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A new random UUID in its 36-character text form: upper-case hexadecimal digits in
// groups of 8, 4, 4, 4 and 12 joined by hyphens, no braces.
QString newUuidString();
