// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Icons.h"
#include "app/MainWindow.h"
#include "app/OpenPanel.h"
#include "app/SingleInstance.h"
#include "language/Lang.h"
#include "language/QtTranslations.h"
#include "media/ImageMetadata.h"
#include "model/RenameModel.h"
#include "platform/FileOps.h"
#include "platform/FileUrl.h"
#include "update/Updater.h"

#include <QDesktopServices>
#include <QTimer>
#include <cstdio>

static std::vector<FileUrl> toUrls(const QStringList& paths)
{
    std::vector<FileUrl> urls;
    urls.reserve(static_cast<size_t>(paths.size()));
    for (const QString& path : paths)
        urls.push_back(FileUrl::fromPath(path));
    return urls;
}

static void setNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Nomira"));
    QCoreApplication::setApplicationName(QStringLiteral("Nomira"));
}

// "--help" and "--version" print and end here: no display, no window, no hand-over.
static std::optional<int> printInformation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setNames();
    // The text is looked up in the stored language, as the window would show it.
    const std::optional<QString> text = CommandLine::information(QCoreApplication::arguments().mid(1));
    if (!text)
        return std::nullopt;
    std::fputs(text->toLocal8Bit().constData(), stdout);
    return 0;
}

int main(int argc, char** argv)
{
    if (const std::optional<int> status = printInformation(argc, argv))
        return *status;

    Application app(argc, argv);
    setNames();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Nomira"));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.nomira.Nomira"));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    // Crash tests slow every move down so that they can kill a batch in its middle.
    FileOps::setMoveDelay(
        std::chrono::microseconds(qEnvironmentVariableIntValue("NOMIRA_TEST_SLOW_MOVES_US")));

    // The arguments as bytes (QApplication took its own out of argv): a path may hold
    // a name that is not UTF-8, which QCoreApplication::arguments() would garble.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << NativePath::decode(argv[i]);
    const QStringList paths = SingleInstance::pathsFromArguments(arguments);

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
        const CommandLine::Opened opened = CommandLine::split(given);
        if (!opened.paths.isEmpty())
            window.add(toUrls(opened.paths));
        if (!opened.refused.isEmpty())
            model.setMessage(CommandLine::refusedMessage(opened.refused));
        window.bringToFront();
    };
    QObject::connect(&instance, &SingleInstance::pathsReceived, &window, addPaths);
    app.setOpenHandler(addPaths);
    window.show();

    if (!paths.isEmpty())
        QTimer::singleShot(0, &window, [addPaths, paths] { addPaths(paths); });
    const int status = app.exec();
    // A session that ends mid-batch still lets the batch finish its moves.
    model.waitForBatch();
    return status;
}
