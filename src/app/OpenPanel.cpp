// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OpenPanel.h"

#include "model/RenameModel.h"
#include "platform/FileQuery.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

OpenPanel::OpenPanel(QWidget* parent, const QString& message) : QFileDialog(parent), m_message(message)
{
    setObjectName(QStringLiteral("openPanel"));
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(message);
    setDirectory(QDir::home());
    addMessage();
}

// Qt's own dialog shows the message under its fields; a platform dialog has only its
// title for it. Qt builds its widgets when it knows no platform dialog will show.
void OpenPanel::addMessage()
{
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid || findChild<QLabel*>(QStringLiteral("openPanelMessage")))
        return;
    auto* label = new QLabel(m_message, this);
    label->setObjectName(QStringLiteral("openPanelMessage"));
    label->setWordWrap(true);
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
}

void OpenPanel::showEvent(QShowEvent* event)
{
    addMessage();
    QFileDialog::showEvent(event);
}

namespace
{

// The dialog's paths come from Qt's file classes, which show a byte of a name that is
// not UTF-8 as U+FFFD: such a path is matched back to the entries it stands for.
std::vector<QString> entriesOf(const QString& path)
{
    return NativePath::resolveLossy(QDir::cleanPath(QDir(path).absolutePath()));
}

} // namespace

void OpenPanel::accept()
{
    const QStringList selected = selectedFiles();
    const QString shown = QDir::cleanPath(directory().absolutePath());
    // Folders, and names that Qt's own checks cannot find, are checked here.
    bool ownChecks = false;
    for (const QString& path : selected) {
        if (path.contains(QChar(QChar::ReplacementCharacter)))
            ownChecks = true;
        for (const QString& entry : entriesOf(path))
            if (isDirectory(entry) && entry != shown)
                ownChecks = true;
    }
    if (!ownChecks) {
        // Files only (or nothing picked): the dialog's own checks apply.
        QFileDialog::accept();
        m_chosen = selectedFiles();
        return;
    }
    for (const QString& path : selected) {
        const std::vector<QString> entries = entriesOf(path);
        if (std::none_of(entries.begin(), entries.end(), [](const QString& e) { return pathExists(e); }))
            return;
    }
    m_chosen = selected;
    // Past QFileDialog's own checks on purpose: they would enter the folder rather than
    // accept it, and cannot find a name shown with U+FFFD.
    QDialog::accept(); // NOLINT(bugprone-parent-virtual-call)
}

std::vector<FileUrl> OpenPanel::chosen() const
{
    std::vector<FileUrl> urls;
    for (const QString& path : m_chosen)
        for (const QString& entry : entriesOf(path))
            urls.push_back(FileUrl::fromPath(entry));
    return urls;
}

std::optional<std::vector<FileUrl>> OpenPanel::run(QWidget* parent, const QString& message)
{
    OpenPanel panel(parent, message);
    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    return panel.chosen();
}

std::optional<std::vector<FileUrl>> OpenPanel::runFolder(QWidget* parent, const QString& title)
{
    QFileDialog dialog(parent, title, QDir::homePath());
    dialog.setObjectName(QStringLiteral("folderPanel"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<FileUrl> urls;
    for (const QString& path : dialog.selectedFiles())
        for (const QString& entry : entriesOf(path))
            urls.push_back(FileUrl::fromPath(entry));
    return urls;
}

void OpenPanel::install()
{
    RenameModel::setChooser(
        [](const QString& message) { return run(QApplication::activeWindow(), message); });
}
