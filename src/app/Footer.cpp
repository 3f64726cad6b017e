// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Footer.h"

#include "app/Icons.h"
#include "language/Lang.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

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

    m_counterIcon = new QLabel(this);
    m_counterIcon->setObjectName(QStringLiteral("counterIcon"));
    m_counterIcon->setPixmap(Icons::icon(Icons::Symbol::warning).pixmap(16, 16));
    m_counterIcon->hide();
    m_counterText = new QLabel(this);
    m_counterText->setObjectName(QStringLiteral("counterLabel"));
    // The counter is the one text here that grows with the numbers and the language:
    // at the narrowest it wraps onto a second line rather than cut a word.
    m_counterText->setWordWrap(true);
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
        m_counterIcon->hide();
        m_counterText->hide();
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
    m_row->addWidget(m_counterIcon);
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
    if (state.problems > 0) {
        m_counterIcon->setVisible(!m_progress->isVisible());
        m_counterText->setText(LN(QStringLiteral("%d tên cần sửa"), state.problems));
    } else {
        m_counterIcon->hide();
        m_counterText->setText(L(QStringLiteral("%d/%d file sẽ đổi tên"), {state.changed, state.total}));
    }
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
    m_counterText->show();
    m_counterIcon->setVisible(m_state.problems > 0);
}

void Footer::retitle()
{
    m_progress->setAccessibleName(L(QStringLiteral("Đang đổi tên…")));
    m_add->setText(L(QStringLiteral("Thêm file")));
    m_clear->setText(L(QStringLiteral("Xoá danh sách")));
    m_undo->setText(L(QStringLiteral("Hoàn tác")));
    m_apply->setText(L(QStringLiteral("Đổi tên")));
    showState(m_state);
}

// The one prominent button of the window, filled with the accent colour. The colours
// are written out rather than named as palette roles, which a style sheet would read
// once and keep after the palette changes.
void Footer::styleApplyButton()
{
    const QPalette pal = palette();
    const auto hex = [&pal](QPalette::ColorRole role) { return pal.color(role).name(); };
    m_apply->setStyleSheet(
        QStringLiteral("QPushButton#applyButton { background-color: %1; color: %2;"
                       " border: none; border-radius: 6px; padding: 6px 18px; font-weight: 600; }"
                       "QPushButton#applyButton:pressed { background-color: %3; }"
                       "QPushButton#applyButton:disabled { background-color: %4; color: %5; }")
            .arg(hex(QPalette::Highlight), hex(QPalette::HighlightedText),
                 pal.color(QPalette::Highlight).darker(120).name(), hex(QPalette::Midlight),
                 hex(QPalette::Mid)));
}

void Footer::styleCounter()
{
    m_add->setIcon(Icons::tinted(Icons::Symbol::plus, palette().color(QPalette::ButtonText)));
    QPalette pal = palette();
    const QColor color = m_state.problems > 0 ? Icons::warningColor()
                                              : Icons::secondaryText(pal.color(QPalette::WindowText),
                                                                     pal.color(QPalette::Window));
    pal.setColor(QPalette::WindowText, color);
    m_counterText->setPalette(pal);
}

void Footer::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        styleApplyButton();
        styleCounter();
    }
}
