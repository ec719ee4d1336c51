/*
 * Draws a track with a draggable round knob and runs a callback once the knob is released far
 * enough along. The knob turns mouse movement into horizontal steps for dragBy, which keeps the
 * position as a fraction from 0 to 1, and reports the end of a drag to dragEnded, which either
 * confirms or resets. Both widgets paint from the shared _progress, _confirmed and _color.
 */
#include "core/slide_to_confirm.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/color_opacity.h"

namespace kestrix {

// The round handle; it takes the drags and carries the identifier tests and tools look for.
class SlideToConfirmKnob : public QWidget {
public:
    explicit SlideToConfirmKnob(SlideToConfirm* owner) : QWidget(owner), _owner(owner) {
        setObjectName(QStringLiteral("slide-to-confirm-knob"));
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Ignored presses go on to the parent widget, and since _dragging stays false, the moves
        // that follow do nothing.
        if (event->button() != Qt::LeftButton || _owner->_confirmed) {
            event->ignore();
            return;
        }
        _dragging = true;
        _lastX = event->globalPosition().x();
        setCursor(Qt::ClosedHandCursor);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!_dragging) {
            return;
        }
        // Global coordinates: the knob itself moves under the pointer while dragged.
        const double x = event->globalPosition().x();
        const double dx = x - _lastX;
        _lastX = x;
        _owner->dragBy(dx);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !_dragging) {
            return;
        }
        // The release position counts as a last move, so the threshold is checked against where
        // the pointer really ended.
        mouseMoveEvent(event);
        endDrag();
    }

    // Ending the drag here too keeps _dragging from outliving a knob that is hidden while held.
    void hideEvent(QHideEvent*) override { endDrag(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_owner->_color);
        painter.drawEllipse(QRectF(rect()));

        // The inset of 27% on each side leaves 46% for the icon: a 50-pixel knob gets a 23-pixel
        // icon.
        const QRectF icon = QRectF(rect()).adjusted(width() * 0.27, height() * 0.27, -width() * 0.27, -height() * 0.27);
        QPen pen(Qt::white, std::max(2.0, height() / 16.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        if (_owner->_confirmed) {
            path.moveTo(icon.left(), icon.center().y());
            path.lineTo(icon.left() + icon.width() * 0.38, icon.bottom() - icon.height() * 0.15);
            path.lineTo(icon.right(), icon.top() + icon.height() * 0.15);
        } else {
            // Two chevrons pointing right.
            for (double offset : {0.0, icon.width() * 0.45}) {
                const double left = icon.left() + icon.width() * 0.05 + offset;
                path.moveTo(left, icon.top() + icon.height() * 0.15);
                path.lineTo(left + icon.width() * 0.4, icon.center().y());
                path.lineTo(left, icon.bottom() - icon.height() * 0.15);
            }
        }
        painter.drawPath(path);
    }

private:
    void endDrag() {
        if (!_dragging) {
            return;
        }
        _dragging = false;
        setCursor(Qt::OpenHandCursor);
        // Last: confirming may call back into code that deletes this control.
        _owner->dragEnded();
    }

    SlideToConfirm* _owner;
    bool _dragging = false;
    double _lastX = 0.0;
};

SlideToConfirm::SlideToConfirm(QString label, std::function<void()> onConfirmed, QColor color, double height,
                               QWidget* parent)
    : QWidget(parent),
      _label(std::move(label)),
      _onConfirmed(std::move(onConfirmed)),
      _color(color),
      _height(std::max(1, static_cast<int>(std::lround(height)))) {
    setObjectName(QStringLiteral("slideToConfirm"));
    setFixedHeight(_height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(_label);
    setAccessibleDescription(QStringLiteral("向右拖曳到底以確認"));
    // As a child widget the knob is deleted with this control. It must exist before placeKnob,
    // which uses it unchecked.
    _knob = new SlideToConfirmKnob(this);
    placeKnob();
}

QWidget* SlideToConfirm::knob() const { return _knob; }

QSize SlideToConfirm::sizeHint() const { return {_height * 6, _height}; }

QSize SlideToConfirm::minimumSizeHint() const { return {_height, _height}; }

// The knob is as wide as the control is high, so its left edge can move by the rest: 300 wide and
// 50 high gives 250. Zero or less means there is no room to drag.
double SlideToConfirm::travel() const { return width() - _height; }

void SlideToConfirm::dragBy(double dx) {
    if (_confirmed || travel() <= 0) {
        return;
    }
    // With a travel of 250, a step of 25 pixels adds 0.1. Clamping drops any overshoot, so moving
    // back from beyond the end lowers the progress at once.
    _progress = std::clamp(_progress + dx / travel(), 0.0, 1.0);
    placeKnob();
    update();
}

void SlideToConfirm::dragEnded() {
    if (_confirmed) {
        return;
    }
    // Progress is a sum of many small fractions; a drag that reaches the threshold on screen
    // must not miss it by a rounding error.
    if (travel() > 0 && _progress >= kConfirmAt - 1e-9) {
        _progress = 1.0;
        // Set before the callback runs: from here dragBy, dragEnded and new presses all return
        // early, which keeps the confirmation to one call.
        _confirmed = true;
        // Replaces the open hand that endDrag has just set.
        _knob->setCursor(Qt::ArrowCursor);
        placeKnob();
        update();
        _knob->update();
        if (_onConfirmed) {
            // Called last: the callback may close the dialog that owns this control.
            auto callback = _onConfirmed;
            // Calling the local copy keeps the function alive even if the control and its
            // _onConfirmed are destroyed during the call.
            callback();
        }
        return;
    }
    _progress = 0.0;
    placeKnob();
    update();
}

void SlideToConfirm::placeKnob() {
    // The position is derived from the fraction, so a resize keeps the knob's relative place. A
    // negative travel counts as zero and leaves the knob at the left edge.
    const int left = static_cast<int>(std::lround(_progress * std::max(0.0, travel())));
    _knob->setGeometry(left, 0, _height, _height);
}

void SlideToConfirm::resizeEvent(QResizeEvent*) { placeKnob(); }

void SlideToConfirm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel outline inside the widget instead of cutting it at
    // the edge.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(withOpacity(_color, 0.18));
    painter.setPen(QPen(_color, 1.0));
    painter.drawRoundedRect(track, _height / 2.0, _height / 2.0);

    // The label fades faster than the knob moves: at progress 0.4 its opacity is 0.4, and from two
    // thirds on it isn't drawn.
    const double labelOpacity = std::clamp(1.0 - 1.5 * _progress, 0.0, 1.0);
    if (labelOpacity > 0.0) {
        QFont font = this->font();
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setOpacity(labelOpacity);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, _label);
    }
}

}  // namespace kestrix
