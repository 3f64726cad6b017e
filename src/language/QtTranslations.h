// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QCoreApplication;

// The language of Qt's own texts for this run: the one stored under "AppleLanguages"
// at the last switch, or the system's language when none is stored ("vi" or "en").
QString qtTranslationCode();

// Installs Qt's own translations (dialog buttons, the file dialog, the fields' context
// menus) for the language of qtTranslationCode(). Call once in main() after the
// application object exists: Qt's standard texts follow a new choice from the next
// start, while the application's own texts switch at once. Returns whether a
// translation was installed (none is needed for English, Qt's source language).
bool installQtTranslations(QCoreApplication& app);
// The same for a given language code; the bundle's catalogue is preferred to Qt's.
bool installQtTranslations(QCoreApplication& app, const QString& code);
