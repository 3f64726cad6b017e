// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>

namespace Mnemonics
{
namespace
{

bool typeable(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

int choose(const QString& text, const QSet<QChar>& taken)
{
    // Word starts first: they read best underlined and are easiest to guess.
    for (int i = 0; i < text.size(); ++i) {
        const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
        if (wordStart && typeable(text.at(i)) && !taken.contains(text.at(i).toLower()))
            return i;
    }
    for (int i = 0; i < text.size(); ++i)
        if (typeable(text.at(i)) && !taken.contains(text.at(i).toLower()))
            return i;
    return -1;
}

QString textOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    return {};
}

void setTextOf(QWidget* w, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
}

} // namespace

QString plain(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text.at(i);
    }
    return out;
}

QString mark(const QString& text, QSet<QChar>& taken)
{
    const int at = choose(text, taken);
    QString out;
    out.reserve(text.size() + 2);
    for (int i = 0; i < text.size(); ++i) {
        if (i == at) {
            out += QLatin1Char('&');
            taken.insert(text.at(i).toLower());
        }
        if (text.at(i) == QLatin1Char('&'))
            out += QLatin1Char('&');
        out += text.at(i);
    }
    return out;
}

QSet<QChar> markWidgets(const QList<QWidget*>& widgets, QSet<QChar> taken)
{
    for (QWidget* w : widgets) {
        const QString text = plain(textOf(w));
        if (!text.isEmpty())
            setTextOf(w, mark(text, taken));
    }
    return taken;
}

QSet<QChar> markMenus(const QList<QMenu*>& menus)
{
    QSet<QChar> titles;
    for (QMenu* menu : menus) {
        menu->setTitle(mark(plain(menu->title()), titles));
        QSet<QChar> items;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && !action->text().isEmpty())
                action->setText(mark(plain(action->text()), items));
    }
    return titles;
}

} // namespace Mnemonics
