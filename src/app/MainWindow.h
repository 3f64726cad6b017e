// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/FileArea.h"
#include "core/PlanHints.h"

#include <QMainWindow>
#include <QPointer>

#include <utility>

class Footer;
class PlanTableModel;
class PreviewTable;
class HistoryDialog;
class QAction;
class QMenu;
class QMessageBox;
class QStackedWidget;
class QVBoxLayout;
class QLabel;
class QPushButton;
class RenameModel;
class RulesPanel;

// The one window: the file area with its preview and footer on the left, the rules on
// the right. It reads the plan once per change of the model, however many change
// signals arrive in one turn, and hands that plan to the table and the footer.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Where the application's own commands go: a menu named after the application
    // (macOS), or File, Edit, Settings and Help as a Linux or Windows desktop has them.
    enum class MenuLayout { desktop, applicationMenu };
    static MenuLayout platformMenuLayout();

    explicit MainWindow(RenameModel& model, QWidget* parent = nullptr,
                        MenuLayout menus = platformMenuLayout());
    ~MainWindow() override;

    RenameModel& model() const { return m_model; }
    FileArea* fileArea() const { return m_fileArea; }
    PlanTableModel* tableModel() const { return m_tableModel; }

    // The place kept for the update banner: above everything, the full window width.
    void setBanner(QWidget* banner);
    QMenu* applicationMenu() const { return m_appMenu; }

    // Brings the window to the front, for files handed over by a second launch.
    void bringToFront();

    // Adds files to the list; while a batch runs they wait for its end, so that no
    // file joins the list half-way through its renaming.
    void add(const std::vector<FileUrl>& urls);

    // The About box of the application menu, opened without blocking.
    void showAbout();
    // The rename history, in a window of its own (one at a time).
    void showHistory();

    // Runs the pending refresh now (benchmarks and tests that do not spin the loop).
    void refreshNow();
    bool refreshPending() const { return m_refreshPending; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus(MenuLayout layout);
    void addFolder();
    void scheduleRefresh();
    void refresh();
    void retitle();
    void showMessage();
    void messageClosed();
    void markMnemonics();
    std::pair<QList<QMenu*>, QList<QWidget*>> mnemonicTargets() const;
    QString mnemonicState() const;
    void restyle();
    void fitMinimumSize();
    void batchRunningChanged();

    RenameModel& m_model;
    bool m_refreshPending = false;
    QString m_titledCode;
    // The photo groups of the list, kept while its files stay the same.
    HintsCache m_hintsCache;
    // What the Alt letters were last given for (Mnemonics::windowState).
    QString m_markedState;

    QVBoxLayout* m_bannerSlot = nullptr;
    FileArea* m_fileArea = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_emptyState = nullptr;
    QLabel* m_emptyText = nullptr;
    QPushButton* m_chooseButton = nullptr;
    PlanTableModel* m_tableModel = nullptr;
    PreviewTable* m_table = nullptr;
    Footer* m_footer = nullptr;
    QWidget* m_languageMenu = nullptr;
    RulesPanel* m_rules = nullptr;

    QMenu* m_appMenu = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_settingsMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_addAction = nullptr;
    QAction* m_addFolderAction = nullptr;
    QAction* m_renameAction = nullptr;
    QAction* m_clearAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_aboutAction = nullptr;
    QAction* m_quitAction = nullptr;
    QLabel* m_emptyGlyph = nullptr;
    QPointer<QMessageBox> m_alert;
    QPointer<QMessageBox> m_about;
    QAction* m_historyAction = nullptr;
    QPointer<HistoryDialog> m_history;
    std::vector<FileUrl> m_addsAfterBatch;
    bool m_closeAfterBatch = false;
};
