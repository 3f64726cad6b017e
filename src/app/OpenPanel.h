// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileUrl.h"

#include <QFileDialog>
#include <optional>
#include <vector>

// The panel of "add files". Where the platform has a file dialog of its own (the
// desktop portal, GTK's or KDE's through their platform themes), that dialog is shown,
// with the user's bookmarks and recent places; it chooses files only, so "Add Folder…"
// stands beside it. Elsewhere it is Qt's own dialog, which accepts folders as chosen
// items too (a double click still opens a folder): files and folders in one selection.
class OpenPanel : public QFileDialog
{
    Q_OBJECT
public:
    OpenPanel(QWidget* parent, const QString& message);

    std::vector<FileUrl> chosen() const;

    // Shows the panel modally: the chosen items, or nothing when cancelled.
    static std::optional<std::vector<FileUrl>> run(QWidget* parent, const QString& message);
    // One folder, in the platform's folder dialog where it has one.
    static std::optional<std::vector<FileUrl>> runFolder(QWidget* parent, const QString& title);
    // Makes the renaming model show this panel for chooseFiles().
    static void install();

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addMessage();

    QString m_message;
    QStringList m_chosen;
};
