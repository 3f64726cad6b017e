// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the main window with the files given and a few rules set, and saves it as a
// PNG: tools/screenshot.sh drives it for the README.
//   nomira_screenshot <out.png> [--lang vi|en] [--dark] [--min] [--find TEXT --replace TEXT]
//   [--lowercase-ext] [--date] [--companions] [--history] [--presets] <files or folders...>
// With --history it renames the files in two batches, undoes the second, and saves the
// History dialog instead of the window.
// --presets: a few saved presets (in a data folder of this run) and their menu open.
#include "app/Application.h"
#include "app/HistoryDialog.h"
#include "app/MainWindow.h"
#include "files/BatchJournal.h"
#include "files/Presets.h"
#include "language/Lang.h"
#include "model/RenameModel.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <chrono>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // Keep the language choice of this run away from the user's settings.
    QStandardPaths::setTestModeEnabled(true);
    Application app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("NomiraScreenshot"));
    QCoreApplication::setApplicationName(QStringLiteral("NomiraScreenshot"));

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs(
            "usage: nomira_screenshot <out.png> [--lang vi|en] [--find T --replace T] "
            "[--lowercase-ext] [--date] [--companions] [--dark] [--min] [--history] [--presets] paths...\n",
            stderr);
        return 2;
    }
    const QString out = args.takeFirst();
    QString language = QStringLiteral("vi");
    RenameRules rules;
    bool dark = false;
    bool smallest = false; // the window at its minimum size
    bool history = false;
    bool presets = false;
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
        else if (arg == QLatin1String("--date"))
            rules.useDateName = true;
        else if (arg == QLatin1String("--companions"))
            rules.companions = true;
        else if (arg == QLatin1String("--dark"))
            dark = true;
        else if (arg == QLatin1String("--min"))
            smallest = true;
        else if (arg == QLatin1String("--history"))
            history = true;
        else if (arg == QLatin1String("--presets"))
            presets = true;
        else
            urls.push_back(FileUrl::fromPath(QFileInfo(arg).absoluteFilePath()));
    }

    if (dark) {
        // A dark theme as a desktop without a platform theme gets it: Fusion's own.
        QApplication::setStyle(QStringLiteral("Fusion"));
        QPalette p;
        p.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x30));
        p.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
        p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
        p.setColor(QPalette::AlternateBase, QColor(0x27, 0x27, 0x2a));
        p.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
        p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
        p.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
        p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x54));
        p.setColor(QPalette::Midlight, QColor(0x44, 0x44, 0x48));
        p.setColor(QPalette::Mid, QColor(0x5a, 0x5a, 0x5e));
        p.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1c));
        p.setColor(QPalette::Shadow, Qt::black);
        p.setColor(QPalette::Highlight, QColor(0x35, 0x74, 0xd4));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3d));
        p.setColor(QPalette::ToolTipText, QColor(0xe8, 0xe8, 0xe8));
        p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x94));
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x84));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x84));
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x84));
        QApplication::setPalette(p);
    }

    Lang::shared().setChoice(language == QLatin1String("en") ? AppLanguage::en : AppLanguage::vi);
    QTemporaryDir data; // presets and batches of this run go into a data folder of its own
    if (presets) {
        RenameEngine::BatchJournal::setDirectory(data.path());
        RulesFile weekly;
        weekly.rules.useDateName = true;
        weekly.rules.lowercaseExtension = true;
        weekly.order = SortOrder::date;
        Presets::save(QStringLiteral("Ảnh trong tuần"), weekly);
        RulesFile wedding;
        wedding.rules.prefix = QStringLiteral("Cưới Lan & Minh ");
        wedding.rules.numbering = true;
        Presets::save(QStringLiteral("Đám cưới — Lan & Minh"), wedding);
        RulesFile scans;
        scans.rules.removeAccents = true;
        scans.rules.spaces = SpaceStyle::dash;
        Presets::save(QStringLiteral("Scan tài liệu"), scans);
    }
    RenameModel model;
    MainWindow window(model);
    window.resize(smallest ? window.minimumSize() : QSize(1100, 660));
    window.show();
    model.add(urls);
    const QDeadlineTimer deadline(20000);
    while ((model.loading() || model.files().empty()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    auto settle = [] {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    };
    std::unique_ptr<HistoryDialog> dialog;
    if (history) {
        RenameEngine::BatchJournal::setDirectory(data.path());
        model.setBatchLockWait(std::chrono::seconds(5));
        RenameRules first;
        first.prefix = QStringLiteral("2026-11 ");
        model.setRules(first);
        model.apply();
        RenameRules second;
        second.lowercaseExtension = true;
        model.setRules(second);
        model.apply();
        model.undo();
        model.setMessage(std::nullopt);
        dialog = std::make_unique<HistoryDialog>(model, &window);
        dialog->resize(smallest ? QSize(560, 300) : QSize(760, 340));
        dialog->show();
    } else {
        model.setRules(rules);
    }
    settle();
    QWidget& shown = dialog ? static_cast<QWidget&>(*dialog) : static_cast<QWidget&>(window);
    QPixmap shot = shown.grab();
    if (presets && !dialog) {
        // The menu is a window of its own: drawn onto the main window where it opened.
        auto* button = window.findChild<QToolButton*>(QStringLiteral("presetsButton"));
        QMenu* menu = button->menu();
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        settle();
        QPainter painter(&shot);
        painter.drawPixmap(menu->pos() - window.mapToGlobal(QPoint(0, 0)), menu->grab());
    }
    if (!shot.save(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
