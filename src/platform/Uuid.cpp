// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Uuid.h"

#include <QRandomGenerator>

#include <array>
#include <cstdint>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/random.h>
#endif

namespace
{

// The kernel's random source, asked directly. Qt's generator asks the processor's
// RDRAND instruction first, which a virtual machine may trap: a batch draws one
// UUID per file, and there that cost tens of milliseconds for 20,000 files.
void fillRandom(std::array<quint8, 16>& bytes)
{
#ifdef Q_OS_LINUX
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // no such call (a very old kernel): Qt's generator below
    }
    if (got == bytes.size())
        return;
#endif
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = quint8(words[i / 4] >> (8 * (i % 4)));
}

} // namespace

QString newUuidString()
{
    std::array<quint8, 16> bytes;
    fillRandom(bytes);
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80); // the RFC 4122 variant
    static constexpr char digits[] = "0123456789ABCDEF";
    QString text(36, Qt::Uninitialized);
    QChar* out = text.data();
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = u'-';
        *out++ = QLatin1Char(digits[bytes[i] >> 4]);
        *out++ = QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    return text;
}
