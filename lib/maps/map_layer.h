#pragma once

#include "maps/map_viewport.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QPainter;

namespace kestrix {

// One layer of the map view's stack. The view paints its layers in order, bottom first, and
// tells each one when the camera or the view's size changes.
class MapLayer : public QObject {
    Q_OBJECT

public:
    explicit MapLayer(QObject* parent = nullptr);

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

    // Paints the layer; the painter is in screen coordinates and comes back unchanged.
    virtual void paint(QPainter& painter, const MapViewport& viewport) = 0;

    // True when the next paint will cover the whole view with opaque pixels, so that the
    // view need not paint what lies below.
    virtual bool coversView(const MapViewport& viewport);

    // Called by the view; keeps the viewport and passes it on while the layer is visible.
    void updateViewport(const MapViewport& viewport);
    const MapViewport& viewport() const { return m_viewport; }

    // Called by the view when the layer joins it (the view's widget) or leaves it (nullptr).
    virtual void attach(QWidget* host);
    QWidget* host() const { return m_host; }

signals:
    // The layer's look changed; the view repaints.
    void repaintNeeded();

protected:
    // The camera or the size of the view changed, or the layer became visible.
    virtual void viewportChanged(const MapViewport& viewport);
    // The layer was hidden or shown.
    virtual void visibilityChanged(bool visible);

private:
    bool m_visible = true;
    double m_opacity = 1.0;
    MapViewport m_viewport;
    QPointer<QWidget> m_host;
};

}  // namespace kestrix
