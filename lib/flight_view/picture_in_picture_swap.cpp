/*
 * Stacks a transparent tap target over a child view and switches between them. While in the
 * corner, the child ignores the mouse and the raised target takes it; otherwise the target is
 * hidden and the child gets its input directly. Both fill the whole widget, so resizing keeps them
 * aligned.
 */
#include "flight_view/picture_in_picture_swap.h"

#include <QMouseEvent>
#include <QPainter>

#include "core/status_colors.h"
#include "core/status_icon.h"

namespace kestrix {

using namespace status_colors;

namespace {

class SwapTarget : public QWidget {
  public:
    SwapTarget(bool showsMap, std::function<void()> onSwap, QWidget* parent)
        : QWidget(parent), _showsMap(showsMap), _onSwap(std::move(onSwap)) {
        setObjectName(QStringLiteral("pip-swap"));
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (_showsMap) {
            painter.setPen(QPen(withOpacity(kCyan, 0.7), 1));
            painter.setBrush(Qt::NoBrush);
            // The half-pixel inset centres the 1 px pen inside the edge pixels, so the frame is
            // not cut off.
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        // A 24 px square, 6 px from the top and right edges: in a 200 px wide view it spans x 170
        // to 194.
        const QRectF square(width() - 6 - 24, 6, 24, 24);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        painter.drawRoundedRect(square, 4, 4);
        paintStatusIcon(painter, StatusIcon::openInFull, square.adjusted(4, 4, -4, -4), Qt::white);
    }

    // Accepting the press makes this widget receive the matching release and keeps the press from
    // the parent.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
        // The copy keeps the callable alive even if the swap destroys this widget while it runs.
        auto onSwap = _onSwap;
        if (onSwap) onSwap();
    }

    void wheelEvent(QWheelEvent* event) override { event->accept(); }

  private:
    bool _showsMap;
    std::function<void()> _onSwap;
};

}  // namespace

PictureInPictureSwap::PictureInPictureSwap(QWidget* child, QString tooltip, bool showsMap,
                                           std::function<void()> onSwap, QWidget* parent)
    : QWidget(parent), _child(child), _target(new SwapTarget(showsMap, std::move(onSwap), this)) {
    child->setParent(this);
    _target->setToolTip(tooltip);
    _target->hide();
    _child->lower();
}

void PictureInPictureSwap::setPip(bool isPip) {
    if (isPip == _isPip) return;
    _isPip = isPip;
    if (_child) _child->setAttribute(Qt::WA_TransparentForMouseEvents, isPip);
    _target->setVisible(isPip);
    if (isPip) _target->raise();
}

void PictureInPictureSwap::resizeEvent(QResizeEvent*) {
    if (_child) _child->setGeometry(rect());
    _target->setGeometry(rect());
}

}  // namespace kestrix
