/*
 * Draws a text in white on a rounded, filled square at 16, 24 and 32 pixels. The drawing is
 * wrapped in a lazy icon, so it runs only when the icon is first used.
 */
#include "ui/common/GlyphIcon.h"

#include "ui/common/LazyIcon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace ruvo {

namespace {

QIcon drawGlyphIcon(const QString &text, const QColor &badge)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(badge);
        // The half-pixel inset keeps the smoothed edge inside the pixmap; the corner radius is a
        // fifth of the size.
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        // At 24 px: one character gets 16 px, two get 12 and three or more get 9.
        f.setPixelSize(text.size() <= 1       ? size * 2 / 3
                           : text.size() == 2 ? size / 2
                                              : size * 3 / 8);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

QIcon glyphIcon(const QString &text, const QColor &badge)
{
    // Drawn when first shown: most commands sit in menus and hidden panels.
    return lazyIcon([text, badge] { return drawGlyphIcon(text, badge); });
}

} // namespace ruvo
