// Renders the main window with the files given and a few rules set, and saves it as a
// PNG: tools/screenshot.sh drives it for the README.
//   nomira_screenshot <out.png> [--lang vi|en] [--find TEXT --replace TEXT] <files or folders...>
#include "app/Application.h"
#include "app/MainWindow.h"
#include "language/Lang.h"
#include "model/RenameModel.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    // Keep the language choice of this run away from the user's settings.
    QStandardPaths::setTestModeEnabled(true);
    Application app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("NomiraScreenshot"));
    QCoreApplication::setApplicationName(QStringLiteral("NomiraScreenshot"));

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs("usage: nomira_screenshot <out.png> [--lang vi|en] [--find T --replace T] "
                   "[--lowercase-ext] paths...\n",
                   stderr);
        return 2;
    }
    const QString out = args.takeFirst();
    QString language = QStringLiteral("vi");
    RenameRules rules;
    std::vector<FileUrl> urls;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--lang") && !args.isEmpty())
            language = args.takeFirst();
        else if (arg == QLatin1String("--find") && !args.isEmpty())
            rules.find = args.takeFirst();
        else if (arg == QLatin1String("--replace") && !args.isEmpty())
            rules.replace = args.takeFirst();
        else if (arg == QLatin1String("--lowercase-ext"))
            rules.lowercaseExtension = true;
        else
            urls.push_back(FileUrl::fromPath(QFileInfo(arg).absoluteFilePath()));
    }

    Lang::shared().setChoice(language == QLatin1String("en") ? AppLanguage::en : AppLanguage::vi);
    RenameModel model;
    MainWindow window(model);
    window.resize(1100, 660);
    window.show();
    model.add(urls);
    const QDeadlineTimer deadline(20000);
    while ((model.loading() || model.files().empty()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    model.setRules(rules);
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    if (!window.grab().save(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
