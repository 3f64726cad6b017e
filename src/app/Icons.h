// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>
#include <QList>

// The few symbols the window needs, drawn for this application so that it looks the
// same with or without an icon theme. Each comes from our SVG resources; where the
// SVG cannot be rendered (no SVG image plugin), a painted version stands in.
namespace Icons
{

enum class Symbol { plus, globe, warning, remove, documents, download, app };

QIcon icon(Symbol symbol);
// A one-colour symbol (plus, globe, documents) redrawn in the given colour, so that it
// follows the palette, light or dark.
QIcon tinted(Symbol symbol, const QColor& color);

// Colours shared by the icons and the texts drawn beside them.
QColor warningColor(); // the orange of problems
QColor secondaryText(const QColor& text, const QColor& base);

// The contrast of two opaque colours as WCAG 2 reckons it, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// The colour itself when it reaches the ratio against every background, else the
// nearest shade of it toward black or white (whichever the backgrounds leave room
// for) that does: 4.5:1 is what WCAG asks of body text.
QColor readable(const QColor& color, const QList<QColor>& backgrounds, double ratio = 4.5);

} // namespace Icons
