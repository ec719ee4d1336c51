/*
 * Paints a bar from a value and a trim given as fractions of the width, so the same numbers fit
 * any size.
 */
#include "vehicle_setup/radio/rc_bar.h"

#include <QPainter>

namespace kestrix {

RcBar::RcBar(int height, QColor lineColor, QWidget* parent) : QWidget(parent), _lineColor(lineColor) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RcBar::setValue(std::optional<double> value, double trim) {
    if (value == _value && trim == _trim) return;
    _value = value;
    _trim = trim;
    update();
}

void RcBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3A, 0x3D, 0x42));
    p.drawRoundedRect(QRectF(0, 0, w, h), 2, 2);
    const double trimX = _trim * w;
    if (_value) {
        const double x = *_value * w;
        p.setBrush(QColor(0x1E, 0x9B, 0xE9));
        // Works on either side of the trim: at 200 px wide, trim 0.5 and value 0.25 give a span
        // from 50 to 100.
        p.drawRect(QRectF(std::min(trimX, x), 2, std::abs(x - trimX), std::max(0.0, h - 4)));
        p.setBrush(QColor(0xE6, 0xE6, 0xE6));
        p.drawRect(QRectF(x - 1.5, 0, 3, h));
    }
    // Drawn last, so the trim line stays visible when the marker sits on it.
    p.setPen(QPen(_lineColor, 1.5));
    p.drawLine(QPointF(trimX, 0), QPointF(trimX, h));
}

}  // namespace kestrix
