#include "app/OpenPanel.h"

#include "model/RenameModel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

OpenPanel::OpenPanel(QWidget* parent, const QString& message) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("openPanel"));
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(message);
    setDirectory(QDir::home());
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        auto* label = new QLabel(message, this);
        label->setObjectName(QStringLiteral("openPanelMessage"));
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
}

void OpenPanel::accept()
{
    const QStringList selected = selectedFiles();
    const QString shown = QDir::cleanPath(directory().absolutePath());
    bool folders = false;
    for (const QString& path : selected) {
        const QFileInfo info(path);
        if (info.isDir() && QDir::cleanPath(info.absoluteFilePath()) != shown)
            folders = true;
    }
    if (!folders) {
        // Files only (or nothing picked): the dialog's own checks apply.
        QFileDialog::accept();
        m_chosen = selectedFiles();
        return;
    }
    for (const QString& path : selected)
        if (!QFileInfo::exists(path))
            return;
    m_chosen = selected;
    QDialog::accept();
}

std::vector<FileUrl> OpenPanel::chosen() const
{
    std::vector<FileUrl> urls;
    for (const QString& path : m_chosen)
        urls.push_back(FileUrl::fromPath(QFileInfo(path).absoluteFilePath()));
    return urls;
}

std::optional<std::vector<FileUrl>> OpenPanel::run(QWidget* parent, const QString& message)
{
    OpenPanel panel(parent, message);
    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    return panel.chosen();
}

void OpenPanel::install()
{
    RenameModel::setChooser(
        [](const QString& message) { return run(QApplication::activeWindow(), message); });
}
