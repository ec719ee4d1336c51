#pragma once

#include "maps/map_camera.h"
#include "maps/map_interactions.h"
#include "maps/map_viewport.h"
#include "mission/geo_coordinate.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QList>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <memory>

namespace kestrix {

class Clock;
class MapLayer;
class MapMarker;
class MapPointerHandler;

// A 2D map in Web Mercator: a camera (centre, fractional zoom, rotation), a stack of layers
// (raster and vector tiles, lines, markers) painted bottom first, and the operator's
// gestures: drag to pan with a glide, wheel, double click and pinch to zoom, two fingers to
// turn, taps and long presses reported with their coordinate.
class MapView : public QWidget {
    Q_OBJECT

public:
    explicit MapView(QWidget* parent = nullptr);
    // Long presses, double taps and the glide and zoom animations run on `clock`.
    explicit MapView(Clock& clock, QWidget* parent = nullptr);
    ~MapView() override;

    MapCamera camera() const { return m_camera; }
    MapViewport viewport() const;

    // Held within the zoom limits; the latitude within Web Mercator's, the longitude and the
    // rotation wrapped. A programmatic move stops a running glide or zoom animation.
    void setCamera(const MapCamera& camera);
    void setCenter(const GeoCoordinate& center);
    void setZoom(double zoom);
    void setRotation(double degrees);
    // Zooms by `delta` steps about the centre.
    void zoomBy(double delta);

    double minZoom() const { return m_minZoom; }
    double maxZoom() const { return m_maxZoom; }
    void setZoomLimits(double minZoom, double maxZoom);

    // Local widget coordinates.
    QPointF toScreen(const GeoCoordinate& coordinate) const;
    GeoCoordinate toCoordinate(const QPointF& point) const;

    // Layers are painted in list order; the view does not own them and forgets a layer that
    // is destroyed.
    void addLayer(MapLayer* layer);
    void insertLayer(qsizetype index, MapLayer* layer);
    void removeLayer(MapLayer* layer);
    QList<MapLayer*> layers() const;

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);

    // The source credit, drawn at the bottom centre on a translucent white box; empty draws
    // nothing. It takes no pointer input.
    QString attribution() const { return m_attribution; }
    void setAttribution(const QString& text);

    MapInteractions interactions() const { return m_interactions; }
    void setInteractions(MapInteractions interactions);

    // A single tap is reported once no second tap followed within the double-tap time (at
    // once when double-tap zoom is off); a press held still for the long-press time is a
    // long press instead of a tap.
    void setPointerTimings(int doubleTapMs, int longPressMs);
    int doubleTapInterval() const { return m_doubleTapMs; }
    int longPressInterval() const { return m_longPressMs; }

    // True once the view has a size; conversions before then use an empty view.
    bool isReady() const { return m_ready; }
    // True from gestureStarted to gestureEnded.
    bool isGestureActive() const;

    // Paints the background, the layers and the attribution at the view's size (child
    // widgets, such as widget markers, are not included).
    void paintMap(QPainter& painter);

    // The topmost interactive painted marker at a local point.
    MapMarker* markerAt(const QPointF& point) const;

signals:
    void ready();
    void cameraChanged(const kestrix::MapCamera& camera, bool byGesture);
    // An operator gesture (pan, glide, zoom, turn) began or ended; a wheel step is a gesture
    // of its own.
    void gestureStarted();
    void gestureEnded();
    void tapped(kestrix::GeoCoordinate coordinate, QPointF localPosition, QPointF globalPosition);
    void longPressed(kestrix::GeoCoordinate coordinate, QPointF localPosition, QPointF globalPosition);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class MapPointerHandler;

    MapCamera normalized(MapCamera camera) const;
    void applyCamera(const MapCamera& camera, bool byGesture);
    void relayout();
    void paintAttribution(QPainter& painter);
    // The map's content changed: drawn again at once.
    void redraw();
    // A layer changed: drawn again at most once a frame, so that many small changes (fleets of
    // moving vehicles) make one drawing.
    void onLayerChanged();
    // The frame matches the view's size, camera and content.
    bool frameCurrent() const;
    void drawFrame(QImage& target);
    // Draws the changed layers and repaints only the part of the view that differs from the
    // last drawing.
    void refreshFrame();
    QRegion changedRegion(const QImage& before, const QImage& after) const;

    MapCamera m_camera;
    double m_minZoom = 0.0;
    double m_maxZoom = 22.0;
    QList<QPointer<MapLayer>> m_layers;
    QColor m_background{0xE0, 0xE0, 0xE0};
    QString m_attribution;
    MapInteractions m_interactions = kAllMapInteractions;
    int m_doubleTapMs;
    int m_longPressMs = 500;
    bool m_ready = false;
    QSize m_layoutSize;
    std::unique_ptr<MapPointerHandler> m_pointer;
    // The last drawing of the map, shown again as it is when only something over the map is
    // repainted; stale once the content changed.
    QImage m_frame;
    // The drawing before last, kept to draw the next one into.
    QImage m_nextFrame;
    bool m_frameStale = true;
    // A layer changed since the last drawing; drawn when the frame timer says so.
    bool m_layersChanged = false;
    MapCamera m_frameCamera;
    QElapsedTimer m_sinceFrame;
    QTimer* m_frameTimer = nullptr;
};

}  // namespace kestrix
