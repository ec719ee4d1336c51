/*
 * Draws the logo and, while a tap action is set, behaves as a button. The presence of _onTap
 * drives the cursor, margin, highlight and mouse handling, so setOnTap refreshes them together. A
 * tap is a left press followed by a release inside the widget.
 */
#include "core/app_logo.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kestrix {

AppLogo::AppLogo(int size, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _size(size), _image(QString::fromLatin1(kAsset)) {
    setObjectName(QStringLiteral("appLogo"));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Comes last because it computes the fixed size from _size and _image.
    setOnTap(std::move(onTap));
}

void AppLogo::setOnTap(std::function<void()> onTap) {
    _onTap = std::move(onTap);
    // Drops a press in progress, so its release can't fire the new action.
    _pressed = false;
    setCursor(isTappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFixedSize(sizeHint());
    update();
}

QSize AppLogo::imageSize() const {
    if (_image.isNull() || _image.height() == 0) {
        return {_size, _size};
    }
    const double aspect = static_cast<double>(_image.width()) / _image.height();
    // The height is fixed and the width follows: a 300x100 image at size 32 becomes 96x32, or
    // 104x40 with the tap margin.
    return {static_cast<int>(std::lround(_size * aspect)), _size};
}

QSize AppLogo::sizeHint() const { return imageSize() + QSize(2 * margin(), 2 * margin()); }

void AppLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isTappable() && (_pressed || _hovered)) {
        QPainterPath highlight;
        highlight.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(highlight, QColor(255, 255, 255, _pressed ? 48 : 20));
    }
    painter.drawPixmap(QRect(QPoint(margin(), margin()), imageSize()), _image);
}

void AppLogo::mousePressEvent(QMouseEvent* event) {
    if (!isTappable() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _pressed = true;
    update();
}

void AppLogo::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _pressed = false;
    update();
    if (rect().contains(event->position().toPoint()) && _onTap) {
        // Runs a copy, since the action may call setOnTap and replace _onTap while it is still
        // executing.
        auto tap = _onTap;
        tap();
    }
}

void AppLogo::enterEvent(QEnterEvent*) {
    _hovered = true;
    update();
}

void AppLogo::leaveEvent(QEvent*) {
    _hovered = false;
    update();
}

}  // namespace kestrix
