#include "app/Application.h"
#include "app/Icons.h"
#include "app/MainWindow.h"
#include "app/OpenPanel.h"
#include "app/SingleInstance.h"
#include "language/Lang.h"
#include "language/QtTranslations.h"
#include "model/RenameModel.h"
#include "platform/ImageMetadata.h"
#include "update/Updater.h"

#include <QDesktopServices>
#include <QTimer>

static std::vector<FileUrl> toUrls(const QStringList& paths)
{
    std::vector<FileUrl> urls;
    urls.reserve(static_cast<size_t>(paths.size()));
    for (const QString& path : paths)
        urls.push_back(FileUrl::fromPath(path));
    return urls;
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Nomira"));
    QCoreApplication::setApplicationName(QStringLiteral("Nomira"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Nomira"));
    QGuiApplication::setDesktopFileName(QStringLiteral("nomira"));
    QGuiApplication::setQuitOnLastWindowClosed(true);

    const QStringList paths = SingleInstance::pathsFromArguments(QCoreApplication::arguments().mid(1));

    // A Nomira of this user is running already: it takes the files and comes forward.
    const QString serverName = SingleInstance::serverName(QStringLiteral("nomira"));
    if (SingleInstance::sendToRunning(serverName, paths, 1000))
        return 0;
    SingleInstance instance(serverName);
    if (!instance.listen() && SingleInstance::sendToRunning(serverName, paths))
        return 0; // another launch won the race for the name

    // The language first: it reads the stored choice before any text is looked up.
    Lang::shared();
    installQtTranslations(app);
    QGuiApplication::setWindowIcon(Icons::icon(Icons::Symbol::app));
    initializeImageMetadata();

    RenameModel& model = RenameModel::shared();
    model.recoverInterruptedBatch();
    OpenPanel::install();
    UpdateChecker::shared().setUrlOpener([](const QUrl& page) { QDesktopServices::openUrl(page); });

    MainWindow window(model);
    auto addPaths = [&window, &model](const QStringList& given) {
        if (!given.isEmpty())
            model.add(toUrls(given));
        window.bringToFront();
    };
    QObject::connect(&instance, &SingleInstance::pathsReceived, &window, addPaths);
    app.setOpenHandler(addPaths);
    window.show();

    if (!paths.isEmpty())
        QTimer::singleShot(0, &window, [&model, paths] { model.add(toUrls(paths)); });
    return app.exec();
}
