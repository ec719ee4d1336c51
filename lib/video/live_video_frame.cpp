/*
 * Paints a black widget with a one-pixel border and keeps one child widget filling the space
 * inside it.
 */
#include "video/live_video_frame.h"

#include <QPainter>
#include <cmath>

namespace kestrix {

LiveVideoFrame::LiveVideoFrame(QWidget* child, QWidget* parent) : QWidget(parent), _child(child) {
    setObjectName(QStringLiteral("live-video-frame"));
    child->setParent(this);
    resize(sizeHint());
}

// 355.56 rounds to 356, so the default size is 356 × 200 pixels.
QSize LiveVideoFrame::sizeHint() const {
    return QSize(static_cast<int>(std::lround(kWidth)), static_cast<int>(kHeight));
}

void LiveVideoFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(QColor(0x1E, 0x2A, 0x3A));
    // A one-pixel outline reaches one pixel past the given width and height, so without the -1 the
    // right and bottom edges would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void LiveVideoFrame::resizeEvent(QResizeEvent*) {
    // Inside the 1 px border, so the picture never covers it.
    if (_child) _child->setGeometry(rect().adjusted(1, 1, -1, -1));
}

}  // namespace kestrix
