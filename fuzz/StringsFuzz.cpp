// SPDX-License-Identifier: GPL-3.0-or-later
// The strings-table reader on arbitrary bytes: it must answer a table or nothing,
// never crash, hang or read out of bounds.
#include "language/StringsFile.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto table = parseStringsFile(bytes);
    if (table) {
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            (void)it.key().size();
    }
    return 0;
}
