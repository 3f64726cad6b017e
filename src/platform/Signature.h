// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Ed25519 (RFC 8032, pure) detached-signature checks and the strict Base64 that
// carries keys and signatures.
namespace Signature
{

inline constexpr qsizetype publicKeyBytes = 32;
inline constexpr qsizetype signatureBytes = 64;

// Standard Base64 (RFC 4648 alphabet, "=" padding required) after white space and
// line breaks at both ends are dropped. Anything else inside the text, a line break
// included, makes the whole text unreadable.
std::optional<QByteArray> decodeBase64(const QString& text);

// True only when `signature` is a valid Ed25519 signature of `message` under
// `publicKey`. A key or signature of the wrong length, or a key the library refuses
// (small order, not canonical), verifies as false.
bool verify(QByteArrayView message, QByteArrayView signature, QByteArrayView publicKey);

} // namespace Signature
