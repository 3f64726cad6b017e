// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Collator.h"

#include <QLocale>

#include <unicode/ucol.h>

namespace
{

const UChar* chars(QStringView text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}

} // namespace

struct NameCollator::Impl {
    UCollator* collator = nullptr;
};

QString NameCollator::userLocaleName()
{
    // QLocale asks the system the right way on every platform (LC_ALL, LC_COLLATE,
    // LANG here; the user's preferences on macOS and Windows). Its collation under
    // the C locale is wrong, so only its name is taken.
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return {};
    return system.name();
}

NameCollator::NameCollator() : NameCollator(userLocaleName()) {}

NameCollator::NameCollator(const QString& localeName) : d(std::make_unique<Impl>())
{
    const QByteArray name = localeName.toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    d->collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status) || !d->collator) {
        status = U_ZERO_ERROR;
        d->collator = ucol_open("", &status);
    }
    if (!d->collator)
        return;
    status = U_ZERO_ERROR;
    ucol_setAttribute(d->collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(d->collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
}

NameCollator::~NameCollator()
{
    if (d->collator)
        ucol_close(d->collator);
}

int NameCollator::compare(QStringView a, QStringView b) const
{
    if (!d->collator)
        return a.compare(b, Qt::CaseInsensitive);
    return int(ucol_strcoll(d->collator, chars(a), int32_t(a.size()), chars(b), int32_t(b.size())));
}

qsizetype NameCollator::appendSortKey(QStringView text, QByteArray& out) const
{
    const qsizetype start = out.size();
    if (!d->collator) {
        // Without ICU data the case-folded UTF-16 (big-endian, so bytes order as
        // units) keeps the sort working and agrees with compare().
        for (QChar c : text) {
            const char16_t u = c.toCaseFolded().unicode();
            out.append(char(u >> 8));
            out.append(char(u & 0xff));
        }
        out.append('\0');
        return out.size() - start;
    }
    qsizetype capacity = 4 * text.size() + 16;
    out.resize(start + capacity);
    int32_t length = ucol_getSortKey(d->collator, chars(text), int32_t(text.size()),
                                     reinterpret_cast<uint8_t*>(out.data() + start), int32_t(capacity));
    if (length > capacity) {
        out.resize(start + length);
        length = ucol_getSortKey(d->collator, chars(text), int32_t(text.size()),
                                 reinterpret_cast<uint8_t*>(out.data() + start), length);
    }
    out.resize(start + length);
    return length;
}

QByteArray NameCollator::sortKey(QStringView text) const
{
    QByteArray key;
    appendSortKey(text, key);
    return key;
}
