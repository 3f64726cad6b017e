// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PlanHints.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The bar under the preview: add, clear and undo on the left, the language menu, the
// counter and the apply button on the right.
class Footer : public QWidget
{
    Q_OBJECT
public:
    struct State {
        qsizetype changed = 0;
        qsizetype total = 0;
        qsizetype problems = 0;
        bool canApply = false;
        bool hasFiles = false;
        bool hasUndo = false;
        bool busy = false;
        PlanHints hints; // what an option that is off would mend
    };

    explicit Footer(QWidget* parent = nullptr);

    void showState(const State& state);
    void retitle();

    // A batch runs: every button waits, and after a moment a progress bar stands in
    // for the counter until the batch ends.
    void setBusy(bool busy);

    // Where the language menu sits: between the flexible space and the counter.
    void setLanguageMenu(QWidget* menu);

    QPushButton* addButton() const { return m_add; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* undoButton() const { return m_undo; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* problemsButton() const { return m_problems; }
    QWidget* languageMenu() const { return m_languageMenu; }

    // The count in the locale's digits: 13,439 in English, 13.439 in Vietnamese.
    static QString grouped(qint64 n);
    // Turns on the option the hint names: numbering where names collide, or
    // companions that follow their photo.
    QPushButton* hintButton() const { return m_hint; }

signals:
    // "N names to fix" was clicked: the next row with a problem is wanted.
    void nextProblemRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showHint(const PlanHints& hints);
    void styleCounter();
    void styleApplyButton();
    void showCounter(bool shown);

    QHBoxLayout* m_row;
    QPushButton* m_add;
    QPushButton* m_clear;
    QPushButton* m_undo;
    QPushButton* m_apply;
    QWidget* m_languageSlot;
    QWidget* m_languageMenu = nullptr;
    QPushButton* m_problems;
    QLabel* m_counterText;
    QPushButton* m_hint;
    QProgressBar* m_progress;
    QTimer* m_progressDelay;
    State m_state;
};
