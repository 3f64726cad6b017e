// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace Mnemonics
{
namespace
{

bool typeable(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

bool wordStartAt(const QString& text, int i)
{
    return i == 0 || !text.at(i - 1).isLetterOrNumber();
}

// The letters a text can answer, best first: word starts, then inner letters, then
// digits (a digit of a changing number, such as a start number, may go away).
QList<QChar> candidates(const QString& text)
{
    QList<QChar> starts, inner, digits;
    for (int i = 0; i < text.size(); ++i) {
        if (!typeable(text.at(i)))
            continue;
        const QChar c = text.at(i).toLower();
        if (starts.contains(c) || inner.contains(c) || digits.contains(c))
            continue;
        if (c.isDigit())
            digits << c;
        else if (wordStartAt(text, i))
            starts << c;
        else
            inner << c;
    }
    // A letter that also starts a later word reads best there: keep it with the starts.
    for (int i = 0; i < text.size(); ++i)
        if (typeable(text.at(i)) && wordStartAt(text, i) && inner.removeOne(text.at(i).toLower()))
            starts << text.at(i).toLower();
    return starts + inner + digits;
}

// Where the letter is underlined: its first word start, else its first place.
int positionOf(const QString& text, QChar letter)
{
    int first = -1;
    for (int i = 0; i < text.size(); ++i) {
        if (!typeable(text.at(i)) || text.at(i).toLower() != letter)
            continue;
        if (wordStartAt(text, i))
            return i;
        if (first < 0)
            first = i;
    }
    return first;
}

int choose(const QString& text, const QSet<QChar>& taken)
{
    for (QChar c : candidates(text))
        if (!taken.contains(c))
            return positionOf(text, c);
    return -1;
}

QString markAt(const QString& text, int at)
{
    QString out;
    out.reserve(text.size() + 2);
    for (int i = 0; i < text.size(); ++i) {
        if (i == at)
            out += QLatin1Char('&');
        if (text.at(i) == QLatin1Char('&'))
            out += QLatin1Char('&');
        out += text.at(i);
    }
    return out;
}

// The marker of a key that the text does not hold: " (&1)" after it, as texts in
// scripts without Latin letters carry theirs.
QString withKey(const QString& text, QChar key)
{
    return markAt(text, -1) + QStringLiteral(" (&") + key.toUpper() + u')';
}

// Where a key written after the text begins, or -1.
qsizetype appendedKeyAt(const QString& text)
{
    const qsizetype at = text.size() - 5;
    if (at < 0 || !text.endsWith(u')') || text.mid(at, 3) != QLatin1String(" (&") ||
        !typeable(text.at(at + 3)))
        return -1;
    return at;
}

// A key no text has: digits first, which no word starts with, then any letter.
std::optional<QChar> spareKey(const QSet<QChar>& taken)
{
    for (const char c : "1234567890abcdefghijklmnopqrstuvwxyz") {
        if (c && !taken.contains(QLatin1Char(c)))
            return QLatin1Char(c);
    }
    return std::nullopt;
}

// Hands a letter to text `i`, moving earlier texts to other letters of theirs where
// that frees one (augmenting paths): a text goes without only when no assignment
// gives every text a letter.
bool assign(int i, const QList<QList<QChar>>& options, QHash<QChar, int>& owner, QSet<QChar>& visited)
{
    for (QChar c : options[i]) {
        if (visited.contains(c))
            continue;
        visited.insert(c);
        const auto it = owner.constFind(c);
        if (it == owner.cend() || assign(*it, options, owner, visited)) {
            owner[c] = i;
            return true;
        }
    }
    return false;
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

// Keeps a window's keys with what is on screen: a control that appears (a "More"
// opened, a toggle's rows) or goes away hands the keys round again, in a later turn
// so that a card showing ten rows at once is marked once.
class Keeper : public QObject
{
public:
    static constexpr const char* name = "mnemonicKeeper";

    explicit Keeper(QWidget* window) : QObject(window) { setObjectName(QLatin1String(name)); }

    static Keeper* of(QWidget* window)
    {
        for (QObject* child : window->children())
            if (auto* keeper = dynamic_cast<Keeper*>(child))
                return keeper;
        return new Keeper(window);
    }

    void watch(const QList<QMenu*>& menus, const QList<QWidget*>& widgets)
    {
        // The window names the same widgets on most calls: nothing to install then.
        if (std::equal(widgets.cbegin(), widgets.cend(), m_widgets.cbegin(), m_widgets.cend()) &&
            std::equal(menus.cbegin(), menus.cend(), m_menus.cbegin(), m_menus.cend()))
            return;
        m_menus.clear();
        m_widgets.clear();
        for (QMenu* menu : menus)
            m_menus << menu;
        for (QWidget* w : widgets) {
            m_widgets << w;
            w->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const auto type = event->type();
        if ((type == QEvent::ShowToParent || type == QEvent::HideToParent) && !m_pending) {
            m_pending = true;
            QMetaObject::invokeMethod(this, &Keeper::again, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void again()
    {
        m_pending = false;
        QList<QMenu*> menus;
        QList<QWidget*> widgets;
        for (const QPointer<QMenu>& menu : m_menus)
            if (menu)
                menus << menu;
        for (const QPointer<QWidget>& w : m_widgets)
            if (w)
                widgets << w;
        markWindow(menus, widgets);
    }

    QList<QPointer<QMenu>> m_menus;
    QList<QPointer<QWidget>> m_widgets;
    bool m_pending = false;
};

} // namespace

QString plain(const QString& text)
{
    const qsizetype appended = appendedKeyAt(text);
    const qsizetype end = appended >= 0 ? appended : text.size();
    QString out;
    out.reserve(end);
    for (int i = 0; i < end; ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < end)
            ++i;
        out += text.at(i);
    }
    return out;
}

QString mark(const QString& text, QSet<QChar>& taken)
{
    const int at = choose(text, taken);
    if (at >= 0)
        taken.insert(text.at(at).toLower());
    return markAt(text, at);
}

QStringList markAll(const QStringList& texts, QSet<QChar>& taken)
{
    QList<QList<QChar>> options;
    for (const QString& text : texts) {
        QList<QChar> free;
        for (QChar c : candidates(text))
            if (!taken.contains(c))
                free << c;
        options << free;
    }
    // Each text first takes its best free letter in order; only the texts left without
    // one make others move.
    QHash<QChar, int> owner;
    QList<int> waiting;
    for (int i = 0; i < texts.size(); ++i) {
        const auto free = std::find_if(options[i].cbegin(), options[i].cend(),
                                       [&owner](QChar c) { return !owner.contains(c); });
        if (free != options[i].cend())
            owner[*free] = i;
        else
            waiting << i;
    }
    for (int i : waiting) {
        QSet<QChar> visited;
        assign(i, options, owner, visited);
    }
    QList<int> at(texts.size(), -1);
    for (auto it = owner.cbegin(); it != owner.cend(); ++it) {
        at[it.value()] = positionOf(texts[it.value()], it.key());
        taken.insert(it.key());
    }
    QStringList out;
    for (int i = 0; i < texts.size(); ++i) {
        if (at[i] >= 0 || texts[i].isEmpty()) {
            out << markAt(texts[i], at[i]);
            continue;
        }
        // No letter of its own is free: a key of the spare ones, written after the
        // text.
        const std::optional<QChar> spare = spareKey(taken);
        if (spare)
            taken.insert(*spare);
        out << (spare ? withKey(texts[i], *spare) : markAt(texts[i], -1));
    }
    return out;
}

QString remark(const QString& text, const QString& marked)
{
    const qsizetype amp = mnemonicIndex(marked);
    if (amp < 0)
        return markAt(text, -1);
    const QChar key = marked.at(amp + 1).toLower();
    const int at = appendedKeyAt(marked) >= 0 ? -1 : positionOf(text, key);
    // A key written after the text, or a digit of a number that has changed, stays
    // the text's key after it.
    return at >= 0 ? markAt(text, at) : withKey(text, key);
}

qsizetype mnemonicIndex(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) != QLatin1Char('&'))
            return i;
        ++i;
    }
    return -1;
}

QSet<QChar> markWindow(const QList<QMenu*>& menus, const QList<QWidget*>& widgets)
{
    if (!widgets.isEmpty())
        Keeper::of(widgets.front()->window())->watch(menus, widgets);
    QStringList texts;
    for (QMenu* menu : menus)
        texts << plain(menu->title());
    QList<QWidget*> marked;
    for (QWidget* w : widgets) {
        const QString text = plain(textOf(w));
        if (text.isEmpty())
            continue;
        // A hidden control answers no key: its letter goes to one on screen.
        if (!w->isVisibleTo(w->window())) {
            if (textOf(w) != text)
                setTextOf(w, text);
            continue;
        }
        marked << w;
    }
    // Labels first: a text that finds no free letter of its own gets a key written
    // after it, and a label beside its field has the least room for one.
    std::stable_partition(marked.begin(), marked.end(),
                          [](QWidget* w) { return qobject_cast<QLabel*>(w) != nullptr; });
    for (QWidget* w : marked)
        texts << plain(textOf(w));
    // The menu bar and the controls share the window's Alt keys: one assignment for all.
    QSet<QChar> taken;
    texts = markAll(texts, taken);
    for (int i = 0; i < menus.size(); ++i) {
        if (menus[i]->title() != texts[i])
            menus[i]->setTitle(texts[i]);
        markItems(menus[i]);
    }
    for (int i = 0; i < marked.size(); ++i)
        if (textOf(marked[i]) != texts[menus.size() + i])
            setTextOf(marked[i], texts[menus.size() + i]);
    return taken;
}

QSet<QChar> markWidgets(const QList<QWidget*>& widgets, QSet<QChar> taken)
{
    QList<QWidget*> marked;
    QStringList texts;
    for (QWidget* w : widgets) {
        const QString text = plain(textOf(w));
        if (!text.isEmpty()) {
            marked << w;
            texts << text;
        }
    }
    texts = markAll(texts, taken);
    for (int i = 0; i < marked.size(); ++i)
        setTextOf(marked[i], texts[i]);
    return taken;
}

// The items of one menu, and of its submenus each in their own right.
void markItems(QMenu* menu)
{
    QList<QAction*> actions;
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->text().isEmpty())
            continue;
        actions << action;
        items << plain(action->text());
    }
    QSet<QChar> taken;
    items = markAll(items, taken);
    for (int i = 0; i < actions.size(); ++i) {
        actions[i]->setText(items[i]);
        if (QMenu* sub = actions[i]->menu())
            markItems(sub);
    }
}

QSet<QChar> markMenus(const QList<QMenu*>& menus)
{
    QSet<QChar> titles;
    QStringList texts;
    for (QMenu* menu : menus)
        texts << plain(menu->title());
    texts = markAll(texts, titles);
    for (int i = 0; i < menus.size(); ++i) {
        menus[i]->setTitle(texts[i]);
        markItems(menus[i]);
    }
    return titles;
}

namespace
{

void appendItems(QString& state, const QMenu* menu)
{
    for (const QAction* action : menu->actions()) {
        state += action->text();
        state += u'\x1e';
        if (const QMenu* sub = action->menu()) {
            appendItems(state, sub);
            state += u'\x1d';
        }
    }
}

} // namespace

QString windowState(const QList<QMenu*>& menus, const QList<QWidget*>& widgets)
{
    QString state;
    for (const QMenu* menu : menus) {
        state += menu->title();
        state += u'\x1f';
        appendItems(state, menu);
        state += u'\x1d';
    }
    for (QWidget* w : widgets) {
        // Another control in the same place is another state, whatever its text.
        state += QString::number(quintptr(w), 16);
        state += w->isVisibleTo(w->window()) ? u'+' : u'-';
        state += textOf(w);
        state += u'\x1f';
    }
    return state;
}

} // namespace Mnemonics
