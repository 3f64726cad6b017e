// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Uuid.h"

#include <QUuid>

QString newUuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
