// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UpdateBanner.h"

#include "app/Icons.h"
#include "language/Lang.h"
#include "update/Updater.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr int kMargin = 10;
constexpr int kRadius = 10;
constexpr int kRowSpacing = 12;
constexpr int kColumnSpacing = 4;
constexpr int kIconSize = 20; // the title-3 text size
} // namespace

QColor UpdateBannerPanel::tint()
{
    return QColor(0x00, 0x7a, 0xff);
}

void UpdateBannerPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1px border lies entirely inside the edge: inset by half its width.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    QColor fill = tint();
    fill.setAlphaF(0.08f);
    QColor border = tint();
    border.setAlphaF(0.25f);
    p.fillPath(shape, fill);
    p.setPen(QPen(border, 1));
    p.drawPath(shape);
}

UpdateBanner::UpdateBanner(QWidget* parent) : UpdateBanner(UpdateChecker::shared(), parent) {}

UpdateBanner::UpdateBanner(UpdateChecker& checker, QWidget* parent) : QWidget(parent), m_checker(checker)
{
    setObjectName(QStringLiteral("updateBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    auto* panel = new UpdateBannerPanel(this);
    panel->setObjectName(QStringLiteral("updateBannerPanel"));
    outer->addWidget(panel);

    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    row->setSpacing(kRowSpacing);

    m_icon = new QLabel(panel);
    m_icon->setPixmap(Icons::icon(Icons::Symbol::download).pixmap(kIconSize, kIconSize));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(kColumnSpacing);
    m_headline = new QLabel(panel);
    m_headline->setObjectName(QStringLiteral("updateHeadline"));
    QFont headlineFont = m_headline->font();
    headlineFont.setBold(true);
    m_headline->setFont(headlineFont);
    m_detail = new QLabel(panel);
    m_detail->setObjectName(QStringLiteral("updateDetail"));
    QPalette dimmed = m_detail->palette();
    dimmed.setColor(QPalette::WindowText,
                    Icons::secondaryText(dimmed.color(QPalette::WindowText), dimmed.color(QPalette::Window)));
    m_detail->setPalette(dimmed);
    column->addWidget(m_headline);
    column->addWidget(m_detail);
    row->addLayout(column);
    row->addStretch(1);

    m_download = new QPushButton(panel);
    m_download->setObjectName(QStringLiteral("updateDownloadButton"));
#ifdef Q_OS_MACOS
    m_download->setDefault(true); // the accent-coloured push button
#else
    m_download->setStyleSheet(QStringLiteral("QPushButton { background: #007aff; color: white; border: none; "
                                             "border-radius: 6px; padding: 5px 14px; }"
                                             "QPushButton:hover { background: #1a88ff; }"
                                             "QPushButton:pressed { background: #0062cc; }"));
#endif
    row->addWidget(m_download, 0, Qt::AlignVCenter);
    connect(m_download, &QPushButton::clicked, &m_checker, &UpdateChecker::openDownloadPage);

    connect(&m_checker, &UpdateChecker::availableChanged, this, &UpdateBanner::refresh);
    connect(&Lang::shared(), &Lang::changed, this, &UpdateBanner::refresh);
    refresh();
}

void UpdateBanner::refresh()
{
    const auto& available = m_checker.available();
    if (available) {
        m_headline->setText(L(QStringLiteral("Đã có %@ %@"), {m_checker.appName(), available->version}));
        m_detail->setText(L(QStringLiteral("Bạn đang dùng bản %@."), {m_checker.currentVersion()}));
        m_download->setText(L(QStringLiteral("Tải bản mới")));
    }
    setVisible(available.has_value());
}
