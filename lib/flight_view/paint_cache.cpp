/*
 * Keeps a widget's drawing in a pixmap sized in device pixels and redraws it only when stale, then
 * blits it.
 */
#include "flight_view/paint_cache.h"

#include <QPainter>
#include <QWidget>

namespace kestrix {

void PaintCache::paint(QWidget& widget, const std::function<void(QPainter&)>& draw) {
    const qreal ratio = widget.devicePixelRatioF();
    // At ratio 1.5 a 101 x 40 widget gets a 152 x 60 pixmap.
    const QSize pixels = (QSizeF(widget.size()) * ratio).toSize();
    if (_drawing.isNull() || _drawing.size() != pixels || _drawing.devicePixelRatio() != ratio) {
        _drawing = QPixmap(pixels);
        _drawing.setDevicePixelRatio(ratio);
        // A new pixmap's contents are uninitialised.
        _drawing.fill(Qt::transparent);
        QPainter painter(&_drawing);
        painter.setFont(widget.font());
        draw(painter);
    }
    QPainter painter(&widget);
    painter.drawPixmap(0, 0, _drawing);
}

}  // namespace kestrix
