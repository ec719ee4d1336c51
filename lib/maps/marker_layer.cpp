#include "maps/marker_layer.h"

#include <QPainter>
#include <cmath>

namespace kestrix {

MarkerLayer::MarkerLayer(QObject* parent) : MapLayer(parent) {}

void MarkerLayer::addMarker(MapMarker* marker) {
    if (marker == nullptr || m_markers.contains(marker)) {
        return;
    }
    marker->setParent(this);
    m_markers.append(marker);
    connect(marker, &MapMarker::changed, this, [this, marker] { onMarkerChanged(marker); });
    connect(marker, &QObject::destroyed, this, [this, marker] { m_markers.removeOne(marker); });
    onMarkerChanged(marker);
}

void MarkerLayer::removeMarker(MapMarker* marker) {
    if (!m_markers.removeOne(marker)) {
        return;
    }
    detach(marker);
    marker->deleteLater();
    emit repaintNeeded();
}

void MarkerLayer::clear() {
    const QList<MapMarker*> markers = std::exchange(m_markers, {});
    for (MapMarker* marker : markers) {
        detach(marker);
        marker->deleteLater();
    }
    emit repaintNeeded();
}

void MarkerLayer::detach(MapMarker* marker) {
    disconnect(marker, nullptr, this, nullptr);
    if (QWidget* widget = marker->widget()) {
        widget->hide();
    }
}

void MarkerLayer::onMarkerChanged(MapMarker* marker) {
    if (marker->widget() != nullptr) {
        placeWidget(marker);
    } else {
        emit repaintNeeded();
    }
}

void MarkerLayer::placeWidget(MapMarker* marker) {
    QWidget* widget = marker->widget();
    if (widget == nullptr) {
        return;
    }
    if (host() == nullptr) {
        widget->hide();
        return;
    }
    if (widget->parentWidget() != host()) {
        widget->setParent(host());
    }
    const bool shown = isVisible() && marker->isVisible() && !viewport().size().isEmpty();
    if (shown) {
        const QPointF topLeft = marker->screenRect(viewport()).topLeft();
        widget->move(static_cast<int>(std::lround(topLeft.x())), static_cast<int>(std::lround(topLeft.y())));
    }
    widget->setVisible(shown);
}

void MarkerLayer::attach(QWidget* host) {
    MapLayer::attach(host);
    for (MapMarker* marker : std::as_const(m_markers)) {
        placeWidget(marker);
    }
}

void MarkerLayer::viewportChanged(const MapViewport&) {
    for (MapMarker* marker : std::as_const(m_markers)) {
        placeWidget(marker);
    }
}

void MarkerLayer::visibilityChanged(bool) {
    for (MapMarker* marker : std::as_const(m_markers)) {
        placeWidget(marker);
    }
}

MapMarker* MarkerLayer::markerAt(const QPointF& screen, const MapViewport& viewport) const {
    if (!isVisible()) {
        return nullptr;
    }
    for (auto it = m_markers.crbegin(); it != m_markers.crend(); ++it) {
        MapMarker* marker = *it;
        if (!marker->isVisible() || !marker->isInteractive() || marker->widget() != nullptr) {
            continue;
        }
        const QRectF box = marker->screenRect(viewport);
        if (box.contains(screen) && marker->contains(screen - box.topLeft())) {
            return marker;
        }
    }
    return nullptr;
}

void MarkerLayer::paint(QPainter& painter, const MapViewport& viewport) {
    const QRectF view(QPointF(0, 0), viewport.size());
    for (MapMarker* marker : std::as_const(m_markers)) {
        if (!marker->isVisible() || marker->widget() != nullptr || marker->opacity() <= 0.0) {
            continue;
        }
        const QRectF box = marker->screenRect(viewport);
        // Painting may overflow the box a little (a label beside a disc).
        const QRectF reach = box.adjusted(-box.width(), -box.height(), box.width(), box.height());
        if (!reach.intersects(view)) {
            continue;
        }
        painter.save();
        painter.translate(box.topLeft());
        painter.setOpacity(painter.opacity() * marker->opacity());
        marker->paint(painter, QRectF(QPointF(0, 0), box.size()), viewport);
        painter.restore();
    }
}

}  // namespace kestrix
