/*
 * Derives the strip's fonts and colour from the theme and paints captions with them. HudCaption
 * measures its width at construction with the same default label font that paint() sets, so both
 * must keep using one font.
 */
#include "core/hud_style.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/app_theme.h"

namespace kestrix {

namespace {

constexpr double kBarWidth = 10.0;
constexpr double kBarGap = 6.0;

}  // namespace

QFont hudValueFont(int pixelSize) {
    QFont font = AppTheme::hudValue().font;
    font.setPixelSize(pixelSize);
    return font;
}

QFont hudLabelFont(int pixelSize, double letterSpacing) {
    QFont font = AppTheme::hudLabel().font;
    font.setPixelSize(pixelSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QColor hudLabelColor() { return AppTheme::hudLabel().color; }

HudCaption::HudCaption(const QString& text, const QColor& accent) : _text(text.toUpper()), _accent(accent) {
    _width = kBarWidth + kBarGap + QFontMetricsF(hudLabelFont()).horizontalAdvance(_text);
}

void HudCaption::paint(QPainter& painter, QPointF topLeft, double maxWidth) const {
    painter.save();
    // Cuts off whatever exceeds maxWidth; save() and restore() keep the clip, font and pen from
    // leaking to the caller.
    painter.setClipRect(QRectF(topLeft, QSizeF(maxWidth, kHeight)), Qt::IntersectClip);
    // Two pixels high around the middle: 5 to 7 in a caption of 12.
    painter.fillRect(QRectF(topLeft.x(), topLeft.y() + kHeight / 2 - 1, kBarWidth, 2), _accent);
    painter.setFont(hudLabelFont());
    painter.setPen(hudLabelColor());
    // Reaches 16 pixels beyond maxWidth; the clip does the cutting.
    painter.drawText(QRectF(topLeft.x() + kBarWidth + kBarGap, topLeft.y(), maxWidth, kHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _text);
    painter.restore();
}

}  // namespace kestrix
