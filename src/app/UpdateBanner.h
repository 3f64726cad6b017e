// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QWidget>

class QLabel;
class QPushButton;
class UpdateChecker;

// The compact banner above the window's content: shown while the checker knows of a
// newer build, with a button that opens its download page. Hidden otherwise, and
// then it takes no room at all.
class UpdateBanner : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateBanner(QWidget* parent = nullptr);
    UpdateBanner(UpdateChecker& checker, QWidget* parent);

    // Redraws from the checker's state in the current interface language.
    void refresh();

private:
    UpdateChecker& m_checker;
    QLabel* m_icon = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_detail = nullptr;
    QPushButton* m_download = nullptr;
};

// The tinted rounded panel the banner's row sits on.
class UpdateBannerPanel : public QFrame
{
    Q_OBJECT
public:
    using QFrame::QFrame;

    static QColor tint(); // the system blue

protected:
    void paintEvent(QPaintEvent* event) override;
};
