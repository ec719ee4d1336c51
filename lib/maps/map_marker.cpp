/*
 * Keeps a marker's place, look and input flags, and turns changes into two signals: moved() for
 * the coordinate or anchor, changed() for the look. Geometry is worked out on demand: size() feeds
 * anchor(), and both feed screenRect(), so a widget that resizes is followed without stored values
 * going stale.
 */
#include "maps/map_marker.h"

#include <QPainter>
#include <algorithm>

namespace kestrix {

MapMarker::MapMarker(QObject* parent) : QObject(parent) {}

MapMarker::MapMarker(const GeoCoordinate& coordinate, const QSizeF& size, QObject* parent)
    : QObject(parent), m_coordinate(coordinate), m_size(size) {}

// The view may be the widget's parent and delete it first; the QPointer is then null and the
// delete does nothing.
MapMarker::~MapMarker() { delete m_widget.data(); }

void MapMarker::setCoordinate(const GeoCoordinate& coordinate) {
    if (coordinate == m_coordinate) {
        return;
    }
    m_coordinate = coordinate;
    emit moved();
}

QSizeF MapMarker::size() const { return m_widget != nullptr ? QSizeF(m_widget->size()) : m_size; }

void MapMarker::setSize(const QSizeF& size) {
    if (size == m_size) {
        return;
    }
    m_size = size;
    emit changed();
}

// An explicit anchor wins over the alignment. Otherwise each axis starts at the middle: a 32x32
// box with AlignBottom gives (16, 32).
QPointF MapMarker::anchor() const {
    if (m_anchor) {
        return *m_anchor;
    }
    const QSizeF box = size();
    double x = box.width() / 2.0;
    double y = box.height() / 2.0;
    if (m_alignment & Qt::AlignLeft) {
        x = 0.0;
    } else if (m_alignment & Qt::AlignRight) {
        x = box.width();
    }
    if (m_alignment & Qt::AlignTop) {
        y = 0.0;
    } else if (m_alignment & Qt::AlignBottom) {
        y = box.height();
    }
    return {x, y};
}

void MapMarker::setAnchor(const QPointF& anchor) {
    m_anchor = anchor;
    emit moved();
}

void MapMarker::setAlignment(Qt::Alignment alignment) {
    // Without this reset, anchor() would go on returning the explicit point and ignore the new
    // alignment.
    m_anchor.reset();
    m_alignment = alignment;
    emit moved();
}

void MapMarker::setOpacity(double opacity) {
    // Clamping comes before the comparison, so setting 1.5 on an opaque marker emits nothing.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity) {
        return;
    }
    m_opacity = opacity;
    emit changed();
}

void MapMarker::setVisible(bool visible) {
    if (visible == m_visible) {
        return;
    }
    m_visible = visible;
    emit changed();
}

void MapMarker::setInteractive(bool interactive) { m_interactive = interactive; }

void MapMarker::setDraggable(bool draggable) { m_draggable = draggable; }

void MapMarker::setDragging(bool dragging) { m_dragging = dragging; }

void MapMarker::setCursorShape(std::optional<Qt::CursorShape> shape) { m_cursor = shape; }

void MapMarker::setWidget(QWidget* widget) {
    // Setting the same widget again must stop here, or the delete below would destroy the widget
    // about to be stored. A null pointer removes the current widget, and size() falls back to
    // m_size.
    if (widget == m_widget) {
        return;
    }
    delete m_widget.data();
    m_widget = widget;
    emit changed();
}

void MapMarker::setPainter(Painter painter) {
    m_painter = std::move(painter);
    emit changed();
}

void MapMarker::update() { emit changed(); }

QMarginsF MapMarker::paintMargins() const {
    if (m_paintMargins) {
        return *m_paintMargins;
    }
    // Half the box on each side doubles both dimensions: a 32x32 box gets a 64x64 paint area.
    const QSizeF box = size();
    return QMarginsF(box.width() / 2.0, box.height() / 2.0, box.width() / 2.0, box.height() / 2.0);
}

void MapMarker::setPaintMargins(const QMarginsF& margins) {
    m_paintMargins = margins;
    emit changed();
}

void MapMarker::setCached(bool cached) {
    if (cached == m_cached) {
        return;
    }
    m_cached = cached;
    emit changed();
}

QRectF MapMarker::screenRect(const MapViewport& viewport) const {
    // With the coordinate at screen point (100, 100) and a centred 32x32 box, the top left is (84,
    // 84).
    return QRectF(viewport.toScreen(m_coordinate) - anchor(), size());
}

bool MapMarker::contains(const QPointF& point) const { return QRectF(QPointF(0, 0), size()).contains(point); }

void MapMarker::paint(QPainter& painter, const QRectF& box, const MapViewport& viewport) {
    if (m_painter) {
        m_painter(painter, box, viewport);
    }
}

}  // namespace kestrix
