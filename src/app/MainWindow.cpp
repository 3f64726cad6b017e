// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"

#include "app/Footer.h"
#include "app/HistoryDialog.h"
#include "app/Icons.h"
#include "app/LanguageMenu.h"
#include "app/Mnemonics.h"
#include "app/OpenPanel.h"
#include "app/PlanTableModel.h"
#include "app/PreviewTable.h"
#include "app/RulesPanel.h"
#include "app/UpdateAlert.h"
#include "app/UpdateBanner.h"
#include "language/Lang.h"
#include "model/RenameModel.h"
#include "platform/Bundle.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{

// A hairline between the parts of the window.
class Divider : public QWidget
{
public:
    explicit Divider(Qt::Orientation orientation, QWidget* parent = nullptr) : QWidget(parent)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.14f);
        p.fillRect(rect(), line);
    }
};

QWidget* makeEmptyState(QWidget* parent, QLabel** glyphOut, QLabel** text, QPushButton** button)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("emptyState"));
    auto* v = new QVBoxLayout(w);
    v->setSpacing(12);
    v->addStretch(1);
    auto* glyph = new QLabel(w);
    glyph->setObjectName(QStringLiteral("emptyGlyph"));
    glyph->setAlignment(Qt::AlignCenter);
    *glyphOut = glyph;
    v->addWidget(glyph);
    *text = new QLabel(w);
    (*text)->setObjectName(QStringLiteral("emptyText"));
    (*text)->setAlignment(Qt::AlignCenter);
    (*text)->setWordWrap(true);
    QFont f = (*text)->font();
    f.setPointSizeF(f.pointSizeF() * 1.35);
    (*text)->setFont(f);
    v->addWidget(*text);
    *button = new QPushButton(w);
    (*button)->setObjectName(QStringLiteral("chooseButton"));
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(*button);
    h->addStretch(1);
    v->addLayout(h);
    v->addStretch(1);
    return w;
}

} // namespace

MainWindow::MenuLayout MainWindow::platformMenuLayout()
{
#ifdef Q_OS_MACOS
    return MenuLayout::applicationMenu;
#else
    return MenuLayout::desktop;
#endif
}

MainWindow::MainWindow(RenameModel& model, QWidget* parent, MenuLayout menus)
    : QMainWindow(parent), m_model(model)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Nomira"));
    setWindowIcon(Icons::icon(Icons::Symbol::app));
    setMinimumSize(860, 560);
    resize(1080, 680);

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bannerSlot = new QVBoxLayout;
    m_bannerSlot->setContentsMargins(0, 0, 0, 0);
    m_bannerSlot->setSpacing(0);
    outer->addLayout(m_bannerSlot);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    outer->addLayout(row, 1);

    m_fileArea = new FileArea([this](const std::vector<FileUrl>& urls) { add(urls); }, central);
    m_fileArea->setObjectName(QStringLiteral("fileArea"));
    auto* area = new QVBoxLayout(m_fileArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    m_stack = new QStackedWidget(m_fileArea);
    m_emptyState = makeEmptyState(m_stack, &m_emptyGlyph, &m_emptyText, &m_chooseButton);
    m_tableModel = new PlanTableModel(this);
    m_table = new PreviewTable(m_tableModel, m_stack);
    m_table->setObjectName(QStringLiteral("previewTable"));
    m_stack->addWidget(m_emptyState);
    m_stack->addWidget(m_table);
    area->addWidget(m_stack, 1);
    area->addWidget(new Divider(Qt::Horizontal, m_fileArea));
    m_footer = new Footer(m_fileArea);
    area->addWidget(m_footer);
    row->addWidget(m_fileArea, 1);

    row->addWidget(new Divider(Qt::Vertical, central));
    m_rules = new RulesPanel(m_model, central);
    row->addWidget(m_rules);
    setCentralWidget(central);

    connect(m_chooseButton, &QPushButton::clicked, this, [this] { m_model.chooseFiles(); });
    connect(m_footer->addButton(), &QPushButton::clicked, this, [this] { m_model.chooseFiles(); });
    connect(m_footer->clearButton(), &QPushButton::clicked, this, [this] { m_model.clear(); });
    // The moves run off the main thread: the window keeps answering meanwhile.
    connect(m_footer->undoButton(), &QPushButton::clicked, this, [this] { m_model.startUndo(); });
    connect(m_footer->applyButton(), &QPushButton::clicked, this, [this] { m_model.startApply(); });
    connect(m_footer->hintButton(), &QPushButton::clicked, this, [this] {
        RenameRules rules = m_model.rules();
        const PlanHints hints = planHints(m_model.plan(), rules, &m_hintsCache);
        if (hints.fixableDuplicates > 0)
            rules.fixDuplicates = true;
        else
            rules.companions = true;
        m_model.setRules(rules);
    });
    connect(m_table, &PreviewTable::removeRequested, this,
            [this](const FileUrl& url) { m_model.remove(url); });

    // ⌘Return on macOS; Qt maps Ctrl to Command there. A disabled button ignores it.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        shortcut->setObjectName(QStringLiteral("applyShortcut"));
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_footer->applyButton()->isEnabled())
                m_footer->applyButton()->click();
        });
    }

    buildMenus(menus);
    // F8 and Shift+F8 go from one row with a problem to the next, as in an IDE's list
    // of errors.
    for (const bool forward : {true, false}) {
        auto* shortcut =
            new QShortcut(forward ? QKeySequence(Qt::Key_F8) : QKeySequence(Qt::SHIFT | Qt::Key_F8), this);
        shortcut->setObjectName(forward ? QStringLiteral("nextProblemShortcut")
                                        : QStringLiteral("previousProblemShortcut"));
        connect(shortcut, &QShortcut::activated, this, [this, forward] { m_table->selectProblem(forward); });
    }
    connect(m_footer, &Footer::nextProblemRequested, this, [this] { m_table->selectProblem(true); });
    m_languageMenu = new LanguageMenu;
    m_footer->setLanguageMenu(m_languageMenu);
    connect(m_rules, &RulesPanel::rebuilt, this, &MainWindow::markMnemonics);
    // Ctrl+Z reaches the batch undo wherever the focus is (see eventFilter).
    qApp->installEventFilter(this);
    setBanner(new UpdateBanner(central));
    // Starts the periodic update checks when the window first shows.
    attachUpdateAlert(this);

    for (auto signal :
         {&RenameModel::filesChanged, &RenameModel::rulesChanged, &RenameModel::orderChanged,
          &RenameModel::messageChanged, &RenameModel::undoLogChanged, &RenameModel::loadingChanged})
        connect(&m_model, signal, this, &MainWindow::scheduleRefresh);
    connect(&m_model, &RenameModel::batchRunningChanged, this, &MainWindow::batchRunningChanged);
    connect(&Lang::shared(), &Lang::changed, this, &MainWindow::scheduleRefresh);

    restyle();
    retitle();
    refresh();
}

MainWindow::~MainWindow()
{
    // The alert's closing would write into the model while the window goes away.
    if (m_alert)
        m_alert->disconnect(this);
}

void MainWindow::buildMenus(MenuLayout layout)
{
    const auto menu = [this](const char* name) {
        QMenu* m = menuBar()->addMenu(QString());
        m->setObjectName(QLatin1String(name));
        return m;
    };
    const auto action = [](QMenu* m, const char* name) {
        QAction* a = m->addAction(QString());
        a->setObjectName(QLatin1String(name));
        return a;
    };
    m_appMenu = nullptr;
    if (layout == MenuLayout::applicationMenu) {
        m_appMenu = menu("applicationMenu");
        m_appMenu->setTitle(QStringLiteral("Nomira"));
    }
    m_fileMenu = menu("fileMenu");
    m_editMenu = menu("editMenu");
    if (layout == MenuLayout::desktop) {
        m_settingsMenu = menu("settingsMenu");
        m_helpMenu = menu("helpMenu");
    }

    m_addAction = m_fileMenu->addAction(Icons::icon(Icons::Symbol::plus), QString());
    m_addAction->setObjectName(QStringLiteral("addFilesAction"));
    m_addAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(m_addAction, &QAction::triggered, this, [this] { m_model.chooseFiles(); });
    m_addFolderAction = action(m_fileMenu, "addFolderAction");
    m_addFolderAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(m_addFolderAction, &QAction::triggered, this, &MainWindow::addFolder);

    m_undoAction = action(m_editMenu, "undoAction");
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_undoAction->setEnabled(false);
    connect(m_undoAction, &QAction::triggered, this, [this] { m_model.startUndo(); });
    // After a restart the last batch is no longer Ctrl+Z's: the history holds it.
    m_historyAction = action(m_editMenu, "historyAction");
    connect(m_historyAction, &QAction::triggered, this, &MainWindow::showHistory);

    QMenu* about = layout == MenuLayout::desktop ? m_helpMenu : m_appMenu;
    QMenu* quit = layout == MenuLayout::desktop ? m_fileMenu : m_appMenu;
    if (layout == MenuLayout::desktop) {
        // Ctrl+Return stays with its window shortcut: the item only names the command.
        m_fileMenu->addSeparator();
        m_renameAction = action(m_fileMenu, "renameAction");
        m_renameAction->setEnabled(false);
        connect(m_renameAction, &QAction::triggered, this, [this] {
            if (m_footer->applyButton()->isEnabled())
                m_footer->applyButton()->click();
        });
        m_editMenu->addSeparator();
        m_clearAction = action(m_editMenu, "clearListAction");
        m_clearAction->setEnabled(false);
        connect(m_clearAction, &QAction::triggered, this, [this] { m_model.clear(); });
        m_settingsMenu->addMenu(new LanguageCommands(m_settingsMenu));
        m_helpMenu->addAction(makeCheckForUpdatesAction(m_helpMenu));
        m_fileMenu->addSeparator();
    } else {
        m_appMenu->addAction(makeCheckForUpdatesAction(m_appMenu));
        m_appMenu->addSeparator();
        m_appMenu->addMenu(new LanguageCommands(m_appMenu));
        m_appMenu->addSeparator();
    }
    m_aboutAction = action(about, "aboutAction");
    m_aboutAction->setMenuRole(QAction::AboutRole);
    connect(m_aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
    m_quitAction = action(quit, "quitAction");
    m_quitAction->setMenuRole(QAction::QuitRole);
    m_quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_quitAction, &QAction::triggered, this, &QWidget::close);
}

// Folders alone, in the platform's folder dialog where it has one.
void MainWindow::addFolder()
{
    if (const auto chosen = OpenPanel::runFolder(this, L(QStringLiteral("Thêm thư mục…"))))
        add(*chosen);
}

void MainWindow::setBanner(QWidget* banner)
{
    m_bannerSlot->addWidget(banner);
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    scheduleRefresh();
}

void MainWindow::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &MainWindow::refresh, Qt::QueuedConnection);
}

void MainWindow::refreshNow()
{
    if (m_refreshPending)
        refresh();
}

void MainWindow::refresh()
{
    m_refreshPending = false;
    if (Lang::shared().code() != m_titledCode)
        retitle();

    RenamePlan plan = m_model.plan();
    Footer::State state;
    state.total = static_cast<qsizetype>(plan.items.size());
    // One pass: whether a name changes costs a comparison of normal forms per name.
    for (const RenamePlan::Item& item : plan.items) {
        if (item.hasProblem())
            ++state.problems;
        if (item.changed())
            ++state.changed;
    }
    state.canApply = state.problems == 0 && state.changed > 0;
    state.hasFiles = !m_model.files().empty();
    state.hasUndo = !m_model.undoLog().empty();
    state.busy = m_model.batchRunning();
    if (state.problems > 0 || state.changed > 0)
        state.hints = planHints(plan, m_model.rules(), &m_hintsCache);
    m_tableModel->setPlan(std::move(plan));
    m_footer->showState(state);

    m_stack->setCurrentWidget(state.hasFiles ? static_cast<QWidget*>(m_table) : m_emptyState);
    m_undoAction->setEnabled(state.hasUndo && !state.busy);
    if (m_renameAction) {
        m_renameAction->setEnabled(state.canApply && !state.busy);
        m_clearAction->setEnabled(state.hasFiles && !state.busy);
    }
    // Controls came and went (a row of the rules, undo, the problems, the empty state):
    // the letters go round those on screen now. A keystroke that shows or hides
    // nothing and rewrites no text leaves the marks as they are.
    if (mnemonicState() != m_markedState)
        markMnemonics();
    showMessage();
}

void MainWindow::retitle()
{
    m_titledCode = Lang::shared().code();
    m_emptyText->setText(L(QStringLiteral("Kéo thả file hoặc thư mục vào đây")));
    m_chooseButton->setText(L(QStringLiteral("Chọn file…")));
    m_fileMenu->setTitle(L(QStringLiteral("Tệp")));
    m_editMenu->setTitle(L(QStringLiteral("Sửa")));
    if (m_settingsMenu) {
        m_settingsMenu->setTitle(L(QStringLiteral("Cài đặt")));
        m_helpMenu->setTitle(L(QStringLiteral("Trợ giúp")));
        m_renameAction->setText(L(QStringLiteral("Đổi tên")));
        m_clearAction->setText(L(QStringLiteral("Xoá danh sách")));
    }
    m_addAction->setText(L(QStringLiteral("Thêm file…")));
    m_addFolderAction->setText(L(QStringLiteral("Thêm thư mục…")));
    m_undoAction->setText(L(QStringLiteral("Hoàn tác lần đổi tên vừa rồi")));
    m_historyAction->setText(L(QStringLiteral("Lịch sử đổi tên…")));
    m_aboutAction->setText(L(QStringLiteral("Giới thiệu Nomira")));
    m_quitAction->setText(L(QStringLiteral("Thoát")));
    m_table->setAccessibleName(L(QStringLiteral("Danh sách file")));
    m_tableModel->retitle();
    m_footer->retitle();
    markMnemonics();
    if (m_alert)
        m_alert->button(QMessageBox::Ok)->setText(L(QStringLiteral("OK")));
}

void MainWindow::showMessage()
{
    const std::optional<QString>& message = m_model.message();
    if (!message) {
        // The message went away on its own: the alert goes with it, without clearing again.
        if (m_alert) {
            m_alert->disconnect(this);
            m_alert->close();
            m_alert->deleteLater();
            m_alert = nullptr;
        }
        return;
    }
    if (m_alert) {
        m_alert->setText(*message);
        return;
    }
    // A message from start-up (an interrupted batch rolled back) waits for the window.
    if (!isVisible())
        return;
    m_alert = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Nomira"), *message, QMessageBox::Ok, this);
    m_alert->setObjectName(QStringLiteral("messageAlert"));
    m_alert->setIconPixmap(Icons::icon(Icons::Symbol::app).pixmap(48, 48));
    m_alert->button(QMessageBox::Ok)->setText(L(QStringLiteral("OK")));
    m_alert->setEscapeButton(QMessageBox::Ok);
    m_alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_alert, &QMessageBox::finished, this, &MainWindow::messageClosed);
    // Window-modal and not blocking: the event loop and the model go on meanwhile.
    m_alert->open();
}

void MainWindow::messageClosed()
{
    m_alert = nullptr;
    m_model.setMessage(std::nullopt);
}

void MainWindow::showHistory()
{
    if (!m_history) {
        m_history = new HistoryDialog(m_model, this);
        m_history->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        m_history->reload();
    }
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}

void MainWindow::showAbout()
{
    if (m_about) {
        m_about->raise();
        m_about->activateWindow();
        return;
    }
    const QVariantMap info = Bundle::infoDictionary();
    const QString text =
        QStringLiteral("<h3>Nomira</h3><p>%1</p><p>%2</p>")
            .arg(L(QStringLiteral("Phiên bản %@ (bản dựng %@)"),
                   {info.value(QStringLiteral("CFBundleShortVersionString")).toString(),
                    info.value(QStringLiteral("CFBundleVersion")).toString()})
                     .toHtmlEscaped(),
                 L(QStringLiteral("Giấy phép: %@"), {QStringLiteral("GPL-3.0-or-later")}).toHtmlEscaped());
    m_about = new QMessageBox(QMessageBox::NoIcon, L(QStringLiteral("Giới thiệu Nomira")), text,
                              QMessageBox::Ok, this);
    m_about->setObjectName(QStringLiteral("aboutBox"));
    m_about->setTextFormat(Qt::RichText);
    m_about->setIconPixmap(Icons::icon(Icons::Symbol::app).pixmap(64, 64));
    m_about->button(QMessageBox::Ok)->setText(L(QStringLiteral("OK")));
    m_about->setAttribute(Qt::WA_DeleteOnClose);
    m_about->open();
}

// One set of Alt letters for the whole window: the menu bar's titles first, then the
// footer's buttons and the rules, so that no two controls answer the same letter.
// The rename button has none: a stray Alt chord must never rename a whole list. Its
// click and Ctrl+Return start a batch.
void MainWindow::markMnemonics()
{
    const auto [menus, widgets] = mnemonicTargets();
    Mnemonics::markWindow(menus, widgets);
    m_markedState = Mnemonics::windowState(menus, widgets);
}

std::pair<QList<QMenu*>, QList<QWidget*>> MainWindow::mnemonicTargets() const
{
    QList<QMenu*> menus;
    for (QMenu* m : {m_appMenu, m_fileMenu, m_editMenu, m_settingsMenu, m_helpMenu})
        if (m)
            menus << m;
    QList<QWidget*> widgets{m_footer->addButton(), m_footer->clearButton(),    m_footer->undoButton(),
                            m_languageMenu,        m_footer->problemsButton(), m_chooseButton};
    widgets += m_rules->mnemonicTargets();
    return {menus, widgets};
}

QString MainWindow::mnemonicState() const
{
    const auto [menus, widgets] = mnemonicTargets();
    return Mnemonics::windowState(menus, widgets);
}

void MainWindow::restyle()
{
    const QPalette pal = palette();
    m_emptyGlyph->setPixmap(
        Icons::tinted(Icons::Symbol::documents,
                      Icons::secondaryText(pal.color(QPalette::WindowText), pal.color(QPalette::Window)))
            .pixmap(56, 56));
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// The window never gets smaller than its content: with a larger font or longer texts
// the minimum grows instead of the footer and the rules cutting their own words.
void MainWindow::fitMinimumSize()
{
    const QSize wanted = QSize(860, 560).expandedTo(layout()->minimumSize());
    if (wanted != minimumSize())
        setMinimumSize(wanted);
}

bool MainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitMinimumSize();
    return handled;
}

// A text field takes Ctrl+Z for its own text undo before any shortcut sees it. While
// a batch can be undone, the key goes to the batch, as the message after a rename
// promises; the fields keep their undo in their context menus and whenever the undo
// log is empty.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && !m_model.undoLog().empty() && !m_model.batchRunning()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo)) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::add(const std::vector<FileUrl>& urls)
{
    if (m_model.batchRunning()) {
        m_addsAfterBatch.insert(m_addsAfterBatch.end(), urls.begin(), urls.end());
        return;
    }
    m_model.add(urls);
}

// While a batch runs the window takes no edits: the rules, the list and the commands
// that change them wait, and the footer shows the batch at work.
void MainWindow::batchRunningChanged()
{
    const bool busy = m_model.batchRunning();
    m_rules->setEnabled(!busy);
    m_table->setEnabled(!busy);
    m_chooseButton->setEnabled(!busy);
    m_addAction->setEnabled(!busy);
    m_addFolderAction->setEnabled(!busy);
    m_undoAction->setEnabled(!busy && !m_model.undoLog().empty());
    m_footer->setBusy(busy);
    if (busy)
        return;
    scheduleRefresh();
    if (!m_addsAfterBatch.empty())
        m_model.add(std::exchange(m_addsAfterBatch, {}));
    if (std::exchange(m_closeAfterBatch, false))
        close();
}

// Closing waits for a running batch to end: its files are on the move.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_model.batchRunning()) {
        m_closeAfterBatch = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
