#include "app/LanguageMenu.h"

#include <QActionGroup>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace
{

// A globe drawn in the button's text colour, so that it stays visible on a dark theme
// and needs no icon theme.
QIcon drawnGlobe(const QColor& colour)
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, size / 16.0 * 1.2));
        const qreal margin = size / 16.0 * 1.5;
        const QRectF ball(margin, margin, size - 2 * margin, size - 2 * margin);
        painter.drawEllipse(ball);
        painter.drawEllipse(ball.adjusted(ball.width() * 0.28, 0, -ball.width() * 0.28, 0));
        painter.drawLine(QPointF(ball.center().x(), ball.top()), QPointF(ball.center().x(), ball.bottom()));
        painter.drawLine(QPointF(ball.left(), ball.center().y()), QPointF(ball.right(), ball.center().y()));
        const qreal band = ball.height() * 0.22;
        painter.drawLine(QPointF(ball.left() + band * 0.5, ball.top() + band),
                         QPointF(ball.right() - band * 0.5, ball.top() + band));
        painter.drawLine(QPointF(ball.left() + band * 0.5, ball.bottom() - band),
                         QPointF(ball.right() - band * 0.5, ball.bottom() - band));
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The three choices as checkable entries of one exclusive group; picking one runs the
// switch, also when it already carries the check mark.
QActionGroup* addChoices(QMenu* menu, QObject* owner)
{
    auto* group = new QActionGroup(owner);
    group->setExclusive(true);
    for (AppLanguage language : AppLanguages::allCases) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(QStringLiteral("language-") + AppLanguages::rawValue(language));
        action->setCheckable(true);
        action->setData(AppLanguages::rawValue(language));
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, owner,
                         [language] { Lang::shared().setChoice(language); });
    }
    return group;
}

void retitleChoices(QActionGroup* group)
{
    const AppLanguage choice = Lang::shared().choice();
    for (QAction* action : group->actions()) {
        const auto language = AppLanguages::fromRawValue(action->data().toString());
        if (!language)
            continue;
        action->setText(AppLanguages::title(*language));
        action->setChecked(*language == choice);
    }
}

QString noteText()
{
#ifdef Q_OS_MACOS
    return L(QStringLiteral("Menu và hộp thoại của macOS đổi ngôn ngữ sau khi mở lại app."));
#else
    return L(QStringLiteral("Menu và hộp thoại của hệ thống đổi ngôn ngữ sau khi mở lại app."));
#endif
}

} // namespace

LanguageMenu::LanguageMenu(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("languageMenu"));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setIcon(drawnGlobe(palette().color(QPalette::ButtonText)));

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("languageMenuPopup"));
    m_choices = addChoices(menu, this);
    menu->addSeparator();
    m_note = menu->addAction(QString());
    m_note->setObjectName(QStringLiteral("languageNote"));
    m_note->setEnabled(false);
    setMenu(menu);

    connect(&Lang::shared(), &Lang::changed, this, &LanguageMenu::retitle);
    retitle();
}

void LanguageMenu::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        setIcon(drawnGlobe(palette().color(QPalette::ButtonText)));
}

void LanguageMenu::retitle()
{
    // The label names the language in force, so that "system" shows what it became.
    setText(Lang::shared().code() == QLatin1String("vi") ? QStringLiteral("Tiếng Việt")
                                                         : QStringLiteral("English"));
    setToolTip(L(QStringLiteral("Ngôn ngữ")));
    // A screen reader says what the button is for, then the language it shows.
    setAccessibleName(L(QStringLiteral("Ngôn ngữ")));
    setAccessibleDescription(text());
    m_note->setText(noteText());
    retitleChoices(m_choices);
}

LanguageCommands::LanguageCommands(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("languageCommands"));
#ifdef Q_OS_MACOS
    menuAction()->setMenuRole(QAction::ApplicationSpecificRole);
#endif
    m_choices = addChoices(this, this);
    connect(&Lang::shared(), &Lang::changed, this, &LanguageCommands::retitle);
    retitle();
}

void LanguageCommands::retitle()
{
    setTitle(L(QStringLiteral("Ngôn ngữ")));
    retitleChoices(m_choices);
}
