// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

static void initIconResources()
{
    // The resources live in a static library: register them before the first lookup.
    Q_INIT_RESOURCE(icons);
}

namespace Icons
{
namespace
{

QString resourceName(Symbol symbol)
{
    switch (symbol) {
    case Symbol::plus:
        return QStringLiteral(":/icons/plus.svg");
    case Symbol::globe:
        return QStringLiteral(":/icons/globe.svg");
    case Symbol::warning:
        return QStringLiteral(":/icons/warning.svg");
    case Symbol::remove:
        return QStringLiteral(":/icons/remove.svg");
    case Symbol::documents:
        return QStringLiteral(":/icons/documents.svg");
    case Symbol::download:
        return QStringLiteral(":/icons/download.svg");
    case Symbol::app:
        return QStringLiteral(":/icons/nomira.svg");
    }
    return {};
}

// The same shapes as the SVG files, painted on a 16-unit grid.
void paint(QPainter& p, Symbol symbol)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x3c, 0x3c, 0x43);
    auto stroke = [&p](const QColor& c, qreal width) {
        QPen pen(c, width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    switch (symbol) {
    case Symbol::plus:
        stroke(ink, 1.8);
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case Symbol::globe:
        stroke(ink, 1.1);
        p.drawEllipse(QPointF(8, 8), 6.4, 6.4);
        p.drawEllipse(QPointF(8, 8), 2.8, 6.4);
        p.drawLine(QPointF(1.6, 8), QPointF(14.4, 8));
        p.drawLine(QPointF(2.6, 4.6), QPointF(13.4, 4.6));
        p.drawLine(QPointF(2.6, 11.4), QPointF(13.4, 11.4));
        break;
    case Symbol::warning: {
        QPainterPath tri;
        tri.moveTo(8, 1.5);
        tri.lineTo(15.2, 14.3);
        tri.lineTo(0.8, 14.3);
        tri.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(warningColor());
        p.drawPath(tri);
        stroke(Qt::white, 1.7);
        p.drawLine(QPointF(8, 5.2), QPointF(8, 9.3));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 11.9), 1, 1);
        break;
    }
    case Symbol::remove:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xa1, 0xa1, 0xa8));
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        stroke(Qt::white, 1.5);
        p.drawLine(QPointF(5.6, 5.6), QPointF(10.4, 10.4));
        p.drawLine(QPointF(10.4, 5.6), QPointF(5.6, 10.4));
        break;
    case Symbol::documents:
        stroke(QColor(0x8e, 0x8e, 0x93), 0.75);
        p.drawRoundedRect(QRectF(4.5, 2.5, 8, 10), 1, 1);
        p.drawPolyline(QPolygonF({QPointF(3, 5), QPointF(3, 12.5), QPointF(4.5, 14), QPointF(10, 14)}));
        break;
    case Symbol::download:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x0a, 0x84, 0xff));
        p.drawEllipse(QPointF(8, 8), 7, 7);
        stroke(Qt::white, 1.6);
        p.drawLine(QPointF(8, 4), QPointF(8, 11));
        p.drawPolyline(QPolygonF({QPointF(5, 8.3), QPointF(8, 11.3), QPointF(11, 8.3)}));
        break;
    case Symbol::app:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf5, 0x85, 0x00));
        p.drawRoundedRect(QRectF(1, 1, 14, 14), 3.2, 3.2);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(5.5, 5, 6.8, 7.8), 1, 1);
        break;
    }
}

QIcon painted(Symbol symbol)
{
    QIcon result;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.scale(size / 16.0, size / 16.0);
        paint(p, symbol);
        p.end();
        result.addPixmap(pm);
    }
    return result;
}

} // namespace

QIcon icon(Symbol symbol)
{
    static QHash<int, QIcon> cache;
    const int key = static_cast<int>(symbol);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    initIconResources();
    QIcon result(resourceName(symbol));
    if (result.pixmap(16, 16).isNull())
        result = painted(symbol);
    cache.insert(key, result);
    return result;
}

QIcon tinted(Symbol symbol, const QColor& color)
{
    const QIcon source = icon(symbol);
    QIcon result;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pm = source.pixmap(size, size);
        if (pm.isNull())
            continue;
        QPainter p(&pm);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pm.rect(), color);
        p.end();
        result.addPixmap(pm);
    }
    return result;
}

QColor warningColor()
{
    return QColor(0xf0, 0x8a, 0x00);
}

QColor secondaryText(const QColor& text, const QColor& base)
{
    // Halfway between text and background reads as the platform's secondary label.
    return QColor::fromRgbF((text.redF() * 0.55f + base.redF() * 0.45f),
                            (text.greenF() * 0.55f + base.greenF() * 0.45f),
                            (text.blueF() * 0.55f + base.blueF() * 0.45f));
}

namespace
{

double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor mixed(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable(const QColor& color, const QList<QColor>& backgrounds, double ratio)
{
    const auto reaches = [&](const QColor& c) {
        return std::all_of(backgrounds.begin(), backgrounds.end(),
                           [&](const QColor& bg) { return contrastRatio(c, bg) >= ratio; });
    };
    if (reaches(color))
        return color;
    double darkest = 1;
    for (const QColor& bg : backgrounds)
        darkest = std::min(darkest, luminance(bg));
    // Light backgrounds take a darker shade; dark ones a lighter.
    const QColor end = darkest > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    for (int step = 1; step <= 50; ++step) {
        const QColor c = mixed(color, end, step / 50.0);
        if (reaches(c))
            return c;
    }
    return end;
}

} // namespace Icons
