// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Settings.h"

#include <QSettings>
#include <QVariant>

namespace Settings
{

std::optional<QString> text(const QString& key)
{
    const QVariant value = QSettings().value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> textList(const QString& key)
{
    const QVariant value = QSettings().value(key);
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString:
        // The INI format of Linux and Windows hands a one-element list back as text.
        return QStringList{value.toString()};
    case QMetaType::QVariantList: {
        QStringList list;
        for (const QVariant& item : value.toList()) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            list.append(item.toString());
        }
        return list;
    }
    default:
        return std::nullopt;
    }
}

// Each write is synced at once: the settings are few and rarely written, and a
// crash must not lose the user's language.
void setText(const QString& key, const QString& value)
{
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
}

void setTextList(const QString& key, const QStringList& value)
{
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
}

void remove(const QString& key)
{
    QSettings settings;
    settings.remove(key);
    settings.sync();
}

#ifndef Q_OS_MACOS
// Only macOS keeps such lists (Settings_mac.cpp).
std::optional<QStringList> globalTextList(const QString& key)
{
    Q_UNUSED(key);
    return std::nullopt;
}
#endif

} // namespace Settings
