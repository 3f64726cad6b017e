// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Fixed-width integers read from bytes in a given order: the fields of photo and
// video containers. The caller has checked that the bytes are there.
namespace ByteOrder
{

inline uint16_t bigEndian16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t bigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t bigEndian64(const uint8_t* p)
{
    return (uint64_t(bigEndian32(p)) << 32) | bigEndian32(p + 4);
}
inline uint16_t littleEndian16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t littleEndian32(const uint8_t* p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}

} // namespace ByteOrder
