// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileUrl.h"

#include <QFileDialog>
#include <optional>
#include <vector>

// The panel of "add files": several files and folders chosen together. The platform
// dialogs choose either files or folders, so this is Qt's own dialog, which accepts
// folders as chosen items too (a double click still opens a folder).
class OpenPanel : public QFileDialog
{
    Q_OBJECT
public:
    OpenPanel(QWidget* parent, const QString& message);

    std::vector<FileUrl> chosen() const;

    // Shows the panel modally: the chosen items, or nothing when cancelled.
    static std::optional<std::vector<FileUrl>> run(QWidget* parent, const QString& message);
    // Makes the renaming model show this panel for chooseFiles().
    static void install();

public slots:
    void accept() override;

private:
    QStringList m_chosen;
};
