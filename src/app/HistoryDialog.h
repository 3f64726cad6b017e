// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class RenameModel;

// The batches of the rename history, newest first, each with its time, folder, file
// count and whether it was undone; the chosen one is undone through the model, on the
// batch thread, and the outcome shown beneath the list.
class HistoryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit HistoryDialog(RenameModel& model, QWidget* parent = nullptr);

    // Reads the history again (also after each batch of the model).
    void reload();

private:
    void retitle();
    void updateButtons();
    void undoChosen();

    RenameModel& m_model;
    QTreeWidget* m_list = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_undo = nullptr;
    QPushButton* m_close = nullptr;
    bool m_awaitingUndo = false;
};
