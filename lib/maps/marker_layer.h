#pragma once

#include "maps/map_layer.h"
#include "maps/map_marker.h"

#include <QHash>
#include <QList>
#include <QPixmap>

namespace kestrix {

// Markers drawn in the order they were added, the last on top.
class MarkerLayer : public MapLayer {
    Q_OBJECT

public:
    explicit MarkerLayer(QObject* parent = nullptr);

    // The layer becomes the marker's parent.
    void addMarker(MapMarker* marker);
    // Removes the marker and deletes it once control returns to the event loop, so a marker
    // may be removed from one of its own signals.
    void removeMarker(MapMarker* marker);
    // Removes the marker without deleting it: the caller owns it again (to add it back in
    // another place of the order, say).
    void takeMarker(MapMarker* marker);
    void clear();
    const QList<MapMarker*>& markers() const { return m_markers; }

    // The topmost visible interactive painted marker whose box catches the screen point.
    MapMarker* markerAt(const QPointF& screen, const MapViewport& viewport) const;

    void paint(QPainter& painter, const MapViewport& viewport) override;
    void attach(QWidget* host) override;

protected:
    void viewportChanged(const MapViewport& viewport) override;
    void visibilityChanged(bool visible) override;

private:
    struct Look {
        QPixmap pixmap;  // only the painted part
        QPointF offset;  // of the pixmap from the box's top left
        qreal dpr = 0.0;
        double rotation = 0.0;
    };

    void onMarkerChanged(MapMarker* marker);
    void onMarkerMoved(MapMarker* marker);
    void paintMarker(QPainter& painter, MapMarker* marker, const QRectF& box, const MapViewport& viewport);
    void placeWidget(MapMarker* marker);
    void detach(MapMarker* marker);

    QList<MapMarker*> m_markers;
    QHash<const MapMarker*, Look> m_looks;
};

}  // namespace kestrix
