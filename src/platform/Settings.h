// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The user's settings in the application's own domain (QSettings with the
// organisation and application names of QCoreApplication), plus a read of the
// system-wide domain where the platform has one.
namespace Settings
{

// The text stored under `key`; absent when there is none or it is not text.
std::optional<QString> text(const QString& key);
// The list of texts stored under `key`; absent when there is none or it is
// anything but texts.
std::optional<QStringList> textList(const QString& key);

void setText(const QString& key, const QString& value);
void setTextList(const QString& key, const QStringList& value);
void remove(const QString& key);

// A list of texts from the system-wide settings (on macOS the global domain); absent
// on systems without one, or when the key holds no such list.
std::optional<QStringList> globalTextList(const QString& key);

} // namespace Settings
