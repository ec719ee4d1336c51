/*
 * Holds the state layers share and decides when the hooks of a derived layer run. A hidden layer
 * still stores each viewport but is not told of it until it is shown.
 */
#include "maps/map_layer.h"

#include <algorithm>

namespace kestrix {

MapLayer::MapLayer(QObject* parent) : QObject(parent) {}

void MapLayer::setVisible(bool visible) {
    if (visible == m_visible) {
        return;
    }
    m_visible = visible;
    visibilityChanged(visible);
    // Catches up on camera changes missed while hidden, before the repaint is requested; a view
    // without area is skipped.
    if (visible && !m_viewport.size().isEmpty()) {
        viewportChanged(m_viewport);
    }
    emit repaintNeeded();
}

void MapLayer::setOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity) {
        return;
    }
    m_opacity = opacity;
    emit repaintNeeded();
}

void MapLayer::updateViewport(const MapViewport& viewport) {
    m_viewport = viewport;
    if (m_visible) {
        viewportChanged(viewport);
    }
}

bool MapLayer::coversView(const MapViewport&) { return false; }

void MapLayer::attach(QWidget* host) { m_host = host; }

void MapLayer::viewportChanged(const MapViewport&) {}

void MapLayer::visibilityChanged(bool) {}

}  // namespace kestrix
