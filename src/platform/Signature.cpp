// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Signature.h"

#include <sodium.h>

#include <mutex>

namespace Signature
{

std::optional<QByteArray> decodeBase64(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Qt's strict mode still takes unpadded input; the standard form never is.
    if (trimmed.size() % 4 != 0)
        return std::nullopt;
    for (QChar c : trimmed) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    auto decoded =
        QByteArray::fromBase64Encoding(trimmed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

bool verify(QByteArrayView message, QByteArrayView signature, QByteArrayView publicKey)
{
    // libsodium reads exactly these many bytes from each pointer: never hand it less.
    if (signature.size() != signatureBytes || publicKey.size() != publicKeyBytes)
        return false;
    static std::once_flag initialised;
    static bool ready = false;
    std::call_once(initialised, [] { ready = sodium_init() >= 0; });
    if (!ready)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

} // namespace Signature
