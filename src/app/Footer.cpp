// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Footer.h"

#include "app/Icons.h"
#include "app/Mnemonics.h"
#include "language/Lang.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>

namespace
{

// The counter stays on one line at every width: where the room runs short its text
// ends in "…" and the whole of it shows as the tooltip (and to a screen reader, which
// reads the label's text).
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

    void setFullText(const QString& text)
    {
        setText(text);
        updateTip();
    }

    bool elided() const { return fontMetrics().horizontalAdvance(text()) > contentsRect().width(); }

    QSize minimumSizeHint() const override
    {
        QSize size = QLabel::minimumSizeHint();
        size.setWidth(qMin(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("00/00…"))));
        return size;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        updateTip();
    }

private:
    void updateTip() { setToolTip(elided() ? text() : QString()); }
};

// "N names to fix" gives way like the counter: it ends in "…" when short of room,
// with the whole text and its key in the tooltip.
class ElidedButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    QSize minimumSizeHint() const override
    {
        QSize size = sizeHint();
        size.setWidth(size.width() - textWidth() + fontMetrics().horizontalAdvance(QStringLiteral("00…")));
        return size;
    }

    bool elided() const { return width() < sizeHint().width(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        if (elided())
            option.text = fontMetrics().elidedText(Mnemonics::plain(text()), Qt::ElideRight,
                                                   textWidth() - (sizeHint().width() - width()));
        p.drawControl(QStyle::CE_PushButton, option);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QPushButton::resizeEvent(event);
        updateTip();
    }

    bool event(QEvent* event) override
    {
        const bool handled = QPushButton::event(event);
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            updateTip();
        return handled;
    }

public:
    void updateTip()
    {
        const QString key = QKeySequence(Qt::Key_F8).toString(QKeySequence::NativeText);
        setToolTip(elided() ? Mnemonics::plain(text()) + QStringLiteral(" (") + key + u')' : key);
    }

private:
    int textWidth() const { return fontMetrics().horizontalAdvance(Mnemonics::plain(text())); }
};

// The numbers of a text filled by L or LN written again in the locale's digits. The
// lookup writes them plainly, in order; each is found after the one before.
QString withGroupedNumbers(QString text, std::initializer_list<qint64> numbers)
{
    qsizetype from = 0;
    for (qint64 n : numbers) {
        const QString plain = QString::number(n);
        const qsizetype at = text.indexOf(plain, from);
        if (at < 0)
            continue;
        const QString grouped = Footer::grouped(n);
        text.replace(at, plain.size(), grouped);
        from = at + grouped.size();
    }
    return text;
}

} // namespace

QString Footer::grouped(qint64 n)
{
    return QLocale(Lang::shared().locale()).toString(n);
}

Footer::Footer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("footer"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 12, 12, 12);

    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_clear = new QPushButton(this);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    m_undo = new QPushButton(this);
    m_undo->setObjectName(QStringLiteral("undoButton"));
    m_undo->hide();

    m_languageSlot = new QWidget(this);
    m_languageSlot->setObjectName(QStringLiteral("languageSlot"));
    auto* slotLayout = new QHBoxLayout(m_languageSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);

    // "N names to fix" takes the user to those rows: a button, reached by Tab and F8.
    m_problems = new ElidedButton(this);
    m_problems->setObjectName(QStringLiteral("problemsButton"));
    m_problems->setFlat(true);
    m_problems->setIcon(Icons::icon(Icons::Symbol::warning));
    m_problems->setCursor(Qt::PointingHandCursor);
    m_problems->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_problems->hide();
    connect(m_problems, &QPushButton::clicked, this, &Footer::nextProblemRequested);
    // The counter is the one text here that grows with the numbers and the language:
    // it keeps to one line and gives way first when the footer is short of room.
    m_counterText = new ElidedLabel(this);
    m_counterText->setObjectName(QStringLiteral("counterLabel"));
    m_counterText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_counterText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_hint = new QPushButton(this);
    m_hint->setObjectName(QStringLiteral("hintButton"));
    m_hint->setFlat(true);
    m_hint->hide();

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("batchProgress"));
    m_progress->setRange(0, 0); // the moves report no count: a bar that shows work going on
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(160);
    m_progress->hide();
    m_progressDelay = new QTimer(this);
    m_progressDelay->setSingleShot(true);
    m_progressDelay->setInterval(300);
    connect(m_progressDelay, &QTimer::timeout, this, [this] {
        showCounter(false);
        m_progress->show();
    });

    m_apply = new QPushButton(this);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    m_apply->setEnabled(false);
    m_apply->setDefault(true);
    m_apply->setCursor(Qt::PointingHandCursor);
    m_row->addWidget(m_add);
    m_row->addWidget(m_clear);
    m_row->addWidget(m_undo);
    m_row->addStretch(1);
    m_row->addWidget(m_languageSlot);
    m_row->addSpacing(6);
    m_row->addWidget(m_problems);
    m_row->addWidget(m_counterText);
    m_row->addWidget(m_hint);
    m_row->addWidget(m_progress);
    m_row->addSpacing(6);
    m_row->addWidget(m_apply);

    styleApplyButton();
    styleCounter();
    retitle();
    showState({});
}

void Footer::setLanguageMenu(QWidget* menu)
{
    menu->setParent(m_languageSlot);
    m_languageSlot->layout()->addWidget(menu);
    m_languageMenu = menu;
    // Tab follows the bar from left to right, though the menu came last.
    setTabOrder(m_undo, menu);
    setTabOrder(menu, m_problems);
    setTabOrder(m_problems, m_apply);
}

void Footer::showCounter(bool shown)
{
    m_problems->setVisible(shown && m_state.problems > 0);
    m_counterText->setVisible(shown && m_state.problems == 0);
}

void Footer::showState(const State& state)
{
    const bool problemsBefore = m_state.problems > 0;
    m_state = state;
    m_add->setEnabled(!state.busy);
    m_clear->setEnabled(state.hasFiles && !state.busy);
    m_undo->setVisible(state.hasUndo);
    m_undo->setEnabled(!state.busy);
    m_apply->setEnabled(state.canApply && !state.busy);
    // Written also while hidden, so that the button has its Alt letter when it shows;
    // the letter stays while the number changes.
    m_problems->setText(Mnemonics::remark(
        withGroupedNumbers(LN(QStringLiteral("%d tên cần sửa"), state.problems), {state.problems}),
        m_problems->text()));
    static_cast<ElidedLabel*>(m_counterText)
        ->setFullText(
            withGroupedNumbers(L(QStringLiteral("%d/%d file sẽ đổi tên"), {state.changed, state.total}),
                               {state.changed, state.total}));
    m_problems->setEnabled(!state.busy);
    static_cast<ElidedButton*>(m_problems)->updateTip();
    showCounter(!m_progress->isVisible());
    if (problemsBefore != (state.problems > 0))
        styleCounter();
    showHint(state.hints);
}

// The hint shows the way; the problems still block until the user takes it.
void Footer::showHint(const PlanHints& hints)
{
    if (hints.fixableDuplicates > 0)
        m_hint->setText(LN(QStringLiteral("%d tên trùng: bấm để đánh số -2, -3…"), hints.fixableDuplicates));
    else if (hints.splitGroups > 0)
        m_hint->setText(LN(QStringLiteral("%d nhóm ảnh bị tách tên: bấm để giữ file đi kèm theo ảnh"),
                           hints.splitGroups));
    m_hint->setVisible(hints.fixableDuplicates > 0 || hints.splitGroups > 0);
}

void Footer::setBusy(bool busy)
{
    State state = m_state;
    state.busy = busy;
    showState(state);
    if (busy) {
        m_progressDelay->start();
        return;
    }
    m_progressDelay->stop();
    m_progress->hide();
    showCounter(true);
}

void Footer::retitle()
{
    m_progress->setAccessibleName(L(QStringLiteral("Đang đổi tên…")));
    m_add->setText(L(QStringLiteral("Thêm file")));
    m_problems->setText(QString()); // a new language: a new letter
    m_clear->setText(L(QStringLiteral("Xoá danh sách")));
    m_undo->setText(L(QStringLiteral("Hoàn tác")));
    m_apply->setText(L(QStringLiteral("Đổi tên")));
    showState(m_state);
}

// The one prominent button of the window, filled with the accent colour, dark enough
// (or light enough) under its text for 4.5:1, and ringed in the window's text colour
// while it has the focus, which the style's own focus frame does not show on a fill.
// The colours are written out rather than named as palette roles, which a style sheet
// would read once and keep after the palette changes.
void Footer::styleApplyButton()
{
    const QPalette pal = palette();
    const QColor text = pal.color(QPalette::HighlightedText);
    const QColor fill = Icons::readable(pal.color(QPalette::Highlight), {text});
    const QColor ring = Icons::readable(pal.color(QPalette::WindowText), {pal.color(QPalette::Window)}, 3.0);
    m_apply->setStyleSheet(
        QStringLiteral(
            "QPushButton#applyButton { background-color: %1; color: %2;"
            " border: 2px solid transparent; border-radius: 6px; padding: 4px 16px; font-weight: 600; }"
            "QPushButton#applyButton:focus { border-color: %6; }"
            "QPushButton#applyButton:pressed { background-color: %3; }"
            "QPushButton#applyButton:disabled { background-color: %4; color: %5; }")
            .arg(fill.name(), text.name(), fill.darker(120).name(), pal.color(QPalette::Midlight).name(),
                 pal.color(QPalette::Mid).name(), ring.name()));
}

void Footer::styleCounter()
{
    m_add->setIcon(Icons::tinted(Icons::Symbol::plus, palette().color(QPalette::ButtonText)));
    QPalette pal = palette();
    const QColor window = pal.color(QPalette::Window);
    pal.setColor(QPalette::WindowText,
                 Icons::readable(Icons::secondaryText(pal.color(QPalette::WindowText), window), {window}));
    m_counterText->setPalette(pal);
    QPalette warning = palette();
    warning.setColor(QPalette::ButtonText, Icons::readable(Icons::warningColor(), {window}));
    m_problems->setPalette(warning);
}

void Footer::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        styleApplyButton();
        styleCounter();
    }
}
