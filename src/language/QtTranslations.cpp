// SPDX-License-Identifier: GPL-3.0-or-later
#include "language/QtTranslations.h"

#include "language/Lang.h"
#include "platform/Bundle.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QString qtTranslationCode()
{
    const auto stored = Settings::textList(QStringLiteral("AppleLanguages"));
    const QString code = stored && !stored->isEmpty() ? stored->first() : Lang::systemCode();
    return code.startsWith(QLatin1String("vi")) ? QStringLiteral("vi") : QStringLiteral("en");
}

bool installQtTranslations(QCoreApplication& app, const QString& code)
{
    if (code == QLatin1String("en"))
        return false;
    auto* translator = new QTranslator(&app);
    // The bundle's own catalogue first: Debian has none for Vietnamese.
    const bool loaded = translator->load(QStringLiteral("qt_") + code,
                                         Bundle::resourcesPath() + QStringLiteral("/translations")) ||
                        translator->load(QStringLiteral("qtbase_") + code,
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded) {
        delete translator;
        return false;
    }
    return app.installTranslator(translator);
}

bool installQtTranslations(QCoreApplication& app)
{
    return installQtTranslations(app, qtTranslationCode());
}
