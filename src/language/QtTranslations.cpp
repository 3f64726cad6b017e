#include "language/QtTranslations.h"

#include "language/Lang.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installQtTranslations(QCoreApplication& app)
{
    const auto stored = Settings::textList(QStringLiteral("AppleLanguages"));
    QString code = stored && !stored->isEmpty() ? stored->first() : Lang::systemCode();
    code = code.startsWith(QLatin1String("vi")) ? QStringLiteral("vi") : QStringLiteral("en");
    if (code == QLatin1String("en"))
        return false;
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_") + code,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return app.installTranslator(translator);
}
