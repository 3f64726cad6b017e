#pragma once

class QCoreApplication;

// Installs Qt's own translations (dialog buttons, the file dialog, standard menu
// items) for the language stored under "AppleLanguages" at the last switch, or the
// system's language when none is stored. Call once in main() after the application
// object exists: Qt's standard texts follow a new choice from the next start, while
// the application's own texts switch at once. Returns whether a translation was
// installed (none is needed for English, Qt's source language).
bool installQtTranslations(QCoreApplication& app);
