// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileUrl.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The application's bundle: the Info dictionary and the localized resources that
// sit at <folder of the executable>/../share/nomira, in the build tree as in the
// installed layout.
namespace Bundle
{

// The resources folder in use (no trailing slash).
QString resourcesPath();

// Points the bundle at another folder (tests); an empty path goes back to the
// folder beside the executable.
void setResourcesPathOverride(const QString& path);

// The Info dictionary read from Info.plist; empty when it is missing or unreadable.
QVariantMap infoDictionary();

// The file <name>.<extension> in the folder of `localization` (<localization>.lproj),
// else among the unlocalized resources; absent when neither exists.
std::optional<FileUrl> urlForResource(const QString& name, const QString& extension,
                                      const QString& localization);

// An XML property list: string, integer (64-bit), real, true/false, date, data,
// array and dict. Absent when the document is not a well-formed property list.
std::optional<QVariant> parsePropertyList(const QByteArray& bytes);

// A property-list file whose root is a dictionary; absent when the file cannot be
// read or its root is anything else.
std::optional<QVariantMap> readDictionary(const FileUrl& url);

} // namespace Bundle
