// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSet>
#include <QString>

class QAction;
class QMenu;
class QWidget;

// Keyboard mnemonics (Alt+letter) given to texts that are looked up at run time, so
// that every language gets them without marking its texts: each text takes the first
// letter of a word not taken yet, else any free letter, else none. Only ASCII letters
// and digits qualify, the keys every layout can type with Alt.
namespace Mnemonics
{

// The text with "&" before the chosen letter (and any "&" of its own doubled); the
// chosen letter, lower case, joins `taken`.
QString mark(const QString& text, QSet<QChar>& taken);

// The text without its mnemonic marker, as it reads.
QString plain(const QString& text);

// Marks the texts of the widgets (labels, buttons, check boxes) in order, after the
// letters already taken; returns the letters taken in all.
QSet<QChar> markWidgets(const QList<QWidget*>& widgets, QSet<QChar> taken = {});

// Marks the titles of the menus (a menu bar), and within each menu its own items.
QSet<QChar> markMenus(const QList<QMenu*>& menus);

} // namespace Mnemonics
