// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QWidget;

// Keyboard mnemonics (Alt+letter) given to texts that are looked up at run time, so
// that every language gets them without marking its texts: each text takes the first
// letter of a word not taken yet, else any free letter of its own, else a spare key
// written after it ("Sắp xếp (&1)", digits first), else none. Only ASCII letters and
// digits qualify, the keys every layout can type with Alt.
namespace Mnemonics
{

// The text with "&" before the chosen letter (and any "&" of its own doubled); the
// chosen letter, lower case, joins `taken`.
QString mark(const QString& text, QSet<QChar>& taken);

// Marks the texts together so that as many as possible get a letter: where the first
// choices collide, a text moves to another of its letters before one goes without.
QStringList markAll(const QStringList& texts, QSet<QChar>& taken);

// The new text marked at the letter the old marked text carried (a label whose number
// changes keeps its key).
QString remark(const QString& text, const QString& marked);

// Where the mnemonic marker stands in a marked text, or -1.
qsizetype mnemonicIndex(const QString& text);

// The text without its mnemonic marker (and a key written after it), as it reads.
QString plain(const QString& text);

// Marks the texts of the widgets (labels, buttons, check boxes) in order, after the
// letters already taken; returns the letters taken in all.
QSet<QChar> markWidgets(const QList<QWidget*>& widgets, QSet<QChar> taken = {});

// One window's Alt keys: the menu bar's titles and the texts of the widgets on screen
// (labels, buttons, check boxes) marked together, so that 26 letters go round as many
// as they can; hidden widgets lose their marks. Each menu's items are marked on their
// own. Returns the letters taken. The window then keeps its keys by itself as these
// widgets are shown and hidden, until the next call names the widgets anew.
QSet<QChar> markWindow(const QList<QMenu*>& menus, const QList<QWidget*>& widgets);

// Marks the items of a menu, and those of its submenus, each menu on its own.
void markItems(QMenu* menu);

// Marks the titles of the menus (a menu bar), and within each menu its own items.
QSet<QChar> markMenus(const QList<QMenu*>& menus);

// All that markWindow's marks rest on: the menus' titles and items and the widgets'
// texts and visibility, as one value. While it stays the same, marking again would
// change nothing, so a window need not mark again until it differs.
QString windowState(const QList<QMenu*>& menus, const QList<QWidget*>& widgets);

} // namespace Mnemonics
