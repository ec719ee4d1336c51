#pragma once

#include "maps/map_viewport.h"
#include "mission/geo_coordinate.h"

#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace kestrix {

// An item that stays on a coordinate: a box of `size` whose `anchor` point (in box pixels)
// lies on the coordinate's screen point. It is either painted (override paint() or give a
// painter function) or a child widget of the view (setWidget), which always lies above the
// painted layers. Markers stay upright when the map turns.
//
// A painted marker's look is painted once into a pixmap and reused, until update() or a change
// of the map's rotation or of the screen's pixel density; a look that depends on anything else
// calls update() or turns the cache off. The pixmap reaches paintMargins() beyond the box, for
// looks that overflow it (half the box on every side by default).
//
// A marker lets pointer input through to the map unless it is interactive. An interactive
// painted marker takes the presses on its box: a press released within 8 pixels is a tap; a
// draggable marker turns a press that moves 8 pixels or more into a drag, reporting the
// coordinate under the pointer shifted by the offset from the press to the anchor, so the
// marker does not jump under the pointer. The view does not move a dragged marker: its owner
// sets the new coordinate. A non-draggable marker lets such a move pan the map.
class MapMarker : public QObject {
    Q_OBJECT

public:
    using Painter = std::function<void(QPainter&, const QRectF& box, const MapViewport&)>;

    explicit MapMarker(QObject* parent = nullptr);
    MapMarker(const GeoCoordinate& coordinate, const QSizeF& size, QObject* parent = nullptr);
    ~MapMarker() override;

    GeoCoordinate coordinate() const { return m_coordinate; }
    void setCoordinate(const GeoCoordinate& coordinate);

    // A widget marker's size is the widget's.
    QSizeF size() const;
    void setSize(const QSizeF& size);

    QPointF anchor() const;
    void setAnchor(const QPointF& anchor);
    // Puts the anchor on a side, corner or middle of the box (follows later size changes).
    void setAlignment(Qt::Alignment alignment);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    bool isInteractive() const { return m_interactive || m_draggable; }
    void setInteractive(bool interactive);
    bool isDraggable() const { return m_draggable; }
    void setDraggable(bool draggable);
    // True from dragStarted to dragEnded.
    bool isDragging() const { return m_dragging; }

    // The pointer's shape over the marker; by default an open hand over a draggable marker
    // (a closed one while dragging) and the map's own elsewhere.
    std::optional<Qt::CursorShape> cursorShape() const { return m_cursor; }
    void setCursorShape(std::optional<Qt::CursorShape> shape);

    // Shown instead of painting; the marker owns it and the view becomes its parent.
    QWidget* widget() const { return m_widget; }
    void setWidget(QWidget* widget);

    void setPainter(Painter painter);
    // The look changed: paint it again.
    void update();

    QMarginsF paintMargins() const;
    void setPaintMargins(const QMarginsF& margins);
    bool isCached() const { return m_cached; }
    void setCached(bool cached);

    // The box on screen.
    QRectF screenRect(const MapViewport& viewport) const;
    // Whether a point of the box (box pixels) catches the pointer; the whole box by default.
    virtual bool contains(const QPointF& point) const;
    // Paints the box, whose top left is at the painter's origin.
    virtual void paint(QPainter& painter, const QRectF& box, const MapViewport& viewport);

    // Used by the view while it tracks a drag.
    void setDragging(bool dragging);

signals:
    // The look changed.
    void changed();
    // The coordinate or the anchor changed.
    void moved();
    // Positions are global screen points: the press point for a tap and a drag's start.
    // A drag's coordinates are those under the pointer shifted by the grab offset: the
    // marker's own coordinate at the start, where the marker should go while it moves, and
    // the last of those at the end.
    void tapped(QPointF globalPosition);
    void dragStarted(kestrix::GeoCoordinate coordinate, QPointF globalPosition);
    void dragMoved(kestrix::GeoCoordinate coordinate, QPointF globalPosition);
    void dragEnded(kestrix::GeoCoordinate coordinate);

private:
    GeoCoordinate m_coordinate;
    QSizeF m_size{32, 32};
    std::optional<QPointF> m_anchor;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    double m_opacity = 1.0;
    bool m_visible = true;
    bool m_interactive = false;
    bool m_draggable = false;
    bool m_dragging = false;
    std::optional<Qt::CursorShape> m_cursor;
    std::optional<QMarginsF> m_paintMargins;
    bool m_cached = true;
    QPointer<QWidget> m_widget;
    Painter m_painter;
};

}  // namespace kestrix
