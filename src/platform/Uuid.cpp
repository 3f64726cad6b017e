// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Uuid.h"

#include <QRandomGenerator>

#include <cstdint>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/random.h>
#endif

namespace
{

constexpr size_t kUuidBytes = 16;

// The kernel's random source, asked directly and once for a whole batch. Qt's
// generator asks the processor's RDRAND instruction first, which a virtual machine
// may trap: a batch draws one UUID per file, and there that cost tens of milliseconds
// for 20,000 files.
void fillRandom(quint8* bytes, size_t size)
{
#ifdef Q_OS_LINUX
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::getrandom(bytes + got, size - got, 0);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // no such call (a very old kernel): Qt's generator below
    }
    if (got == size)
        return;
#endif
    for (size_t at = 0; at < size; at += sizeof(quint32)) {
        const quint32 word = QRandomGenerator::system()->generate();
        for (size_t i = 0; i < sizeof(quint32) && at + i < size; ++i)
            bytes[at + i] = quint8(word >> (8 * i));
    }
}

QString uuidText(quint8* bytes)
{
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80); // the RFC 4122 variant
    static constexpr char digits[] = "0123456789ABCDEF";
    QString text(36, Qt::Uninitialized);
    QChar* out = text.data();
    for (size_t i = 0; i < kUuidBytes; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = u'-';
        *out++ = QLatin1Char(digits[bytes[i] >> 4]);
        *out++ = QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace

QString newUuidString()
{
    quint8 bytes[kUuidBytes];
    fillRandom(bytes, kUuidBytes);
    return uuidText(bytes);
}

std::vector<QString> newUuidStrings(size_t count)
{
    std::vector<quint8> bytes(count * kUuidBytes);
    fillRandom(bytes.data(), bytes.size());
    std::vector<QString> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i)
        texts.push_back(uuidText(bytes.data() + i * kUuidBytes));
    return texts;
}
