// SPDX-License-Identifier: GPL-3.0-or-later
// The update feed decoder and selection on arbitrary bytes, and the strict Base64
// of the signature document on the same bytes: none may crash, hang or read out of
// bounds, and whatever decodes must select without trouble.
#include "platform/Signature.h"
#include "update/Feed.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = Feed::decode(bytes);
    if (const Feed* feed = std::get_if<Feed>(&decoded)) {
        for (const QString& language : {QStringLiteral("vi"), QStringLiteral("en")}) {
            const auto selection = feed->select(QStringLiteral("olvo"), 0, language);
            if ((selection.outcome == Feed::Outcome::newer) != selection.available.has_value())
                __builtin_trap();
        }
    } else {
        const FeedError& error = std::get<FeedError>(decoded);
        if (error.kind == FeedError::Kind::syntax && (error.offset < 0 || error.offset > bytes.size()))
            __builtin_trap();
    }

    // The signature document: UTF-8 text, Base64 inside; a decoded signature of any
    // length must be refused or checked without reading past its end.
    const auto signature = Signature::decodeBase64(QString::fromUtf8(bytes));
    if (signature) {
        static const QByteArray key(Signature::publicKeyBytes, '\x01');
        Signature::verify(bytes, *signature, key);
    }
    return 0;
}
