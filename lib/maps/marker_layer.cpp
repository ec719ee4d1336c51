/*
 * Keeps an ordered list of map markers and shows each one either by painting it or by positioning
 * its widget over the host. Marker signals lead to onMarkerChanged() or onMarkerMoved(), which
 * move the widget or ask for a repaint, while host, viewport and visibility changes place the
 * widgets again. Painted markers may be drawn from a cached pixmap in m_looks, which has to be
 * dropped whenever the marker's appearance changes or the marker leaves the list.
 */
#include "maps/marker_layer.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kestrix {

namespace {

// The smallest rectangle holding every pixel that is not fully transparent.
QRect paintedBounds(const QImage& image) {
    // The bounds start inverted, so right is still -1 at the end if no pixel was painted.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Reading a line as QRgb needs a 32-bit format, which the image built in paintMarker()
        // has.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

MarkerLayer::MarkerLayer(QObject* parent) : MapLayer(parent) {}

void MarkerLayer::addMarker(MapMarker* marker) {
    // Adding a marker twice would list it twice and connect its signals twice.
    if (marker == nullptr || m_markers.contains(marker)) {
        return;
    }
    marker->setParent(this);
    m_markers.append(marker);
    connect(marker, &MapMarker::changed, this, [this, marker] { onMarkerChanged(marker); });
    connect(marker, &MapMarker::moved, this, [this, marker] { onMarkerMoved(marker); });
    // By the time destroyed is emitted the MapMarker part is already gone, so the pointer serves
    // only as a key and must not be dereferenced.
    connect(marker, &QObject::destroyed, this, [this, marker] {
        m_markers.removeOne(marker);
        m_looks.remove(marker);
    });
    onMarkerChanged(marker);
}

void MarkerLayer::removeMarker(MapMarker* marker) {
    // A marker that is not in this layer is neither detached nor deleted.
    if (!m_markers.removeOne(marker)) {
        return;
    }
    // Detaching first means that signals sent before the deferred deletion no longer reach the
    // layer.
    detach(marker);
    marker->deleteLater();
    emit repaintNeeded();
}

void MarkerLayer::takeMarker(MapMarker* marker) {
    if (!m_markers.removeOne(marker)) {
        return;
    }
    detach(marker);
    // Without this the layer would still delete the marker in its own destruction.
    marker->setParent(nullptr);
    emit repaintNeeded();
}

void MarkerLayer::clear() {
    // The list is emptied before any widget is hidden, so code that runs as a result already sees
    // a layer without markers.
    const QList<MapMarker*> markers = std::exchange(m_markers, {});
    m_looks.clear();
    for (MapMarker* marker : markers) {
        detach(marker);
        marker->deleteLater();
    }
    emit repaintNeeded();
}

void MarkerLayer::detach(MapMarker* marker) {
    // This drops all connections from the marker to the layer, including the one for destroyed, so
    // callers must take it out of m_markers themselves.
    disconnect(marker, nullptr, this, nullptr);
    m_looks.remove(marker);
    if (QWidget* widget = marker->widget()) {
        widget->hide();
    }
}

void MarkerLayer::onMarkerChanged(MapMarker* marker) {
    // A plain move skips this step, because the cached look does not depend on the position.
    m_looks.remove(marker);
    onMarkerMoved(marker);
}

void MarkerLayer::onMarkerMoved(MapMarker* marker) {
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
        // Out of the view, so that the view's end does not take the marker's widget with it.
        widget->hide();
        widget->setParent(nullptr);
        return;
    }
    // setParent() hides a widget, so it is called only when the host really differs; setVisible()
    // below shows the widget again.
    if (widget->parentWidget() != host()) {
        widget->setParent(host());
    }
    const bool shown = isVisible() && marker->isVisible() && !viewport().size().isEmpty() &&
                       marker->coordinate().isFinite();
    if (shown) {
        const QPointF topLeft = marker->screenRect(viewport()).topLeft();
        // Rounding treats both sides of zero alike: -0.6 becomes -1, where a bare cast would give
        // 0.
        widget->move(static_cast<int>(std::lround(topLeft.x())), static_cast<int>(std::lround(topLeft.y())));
    }
    widget->setVisible(shown);
}

void MarkerLayer::attach(QWidget* host) {
    // placeWidget() works from host(), so the base class handles the new host first.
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
    // Painting runs from first to last, so searching backwards finds the topmost marker first.
    for (auto it = m_markers.crbegin(); it != m_markers.crend(); ++it) {
        MapMarker* marker = *it;
        if (!marker->isVisible() || !marker->isInteractive() || marker->widget() != nullptr ||
            !marker->coordinate().isFinite()) {
            continue;
        }
        const QRectF box = marker->screenRect(viewport);
        // The marker tests the point relative to its box's top left corner.
        if (box.contains(screen) && marker->contains(screen - box.topLeft())) {
            return marker;
        }
    }
    return nullptr;
}

void MarkerLayer::paint(QPainter& painter, const MapViewport& viewport) {
    const QRectF view(QPointF(0, 0), viewport.size());
    for (MapMarker* marker : std::as_const(m_markers)) {
        // A coordinate that is not a number has no place on the screen.
        if (!marker->isVisible() || marker->widget() != nullptr || marker->opacity() <= 0.0 ||
            !marker->coordinate().isFinite()) {
            continue;
        }
        QRectF box = marker->screenRect(viewport);
        // A marker may paint beyond its box: one whose box ends 4 pixels left of the view still
        // shows if its right margin is 10.
        const QRectF reach = box.marginsAdded(marker->paintMargins());
        if (!reach.intersects(view)) {
            continue;
        }
        // Whole pixels keep a marker crisp and its cached look unblurred.
        box.moveTopLeft(QPointF(std::round(box.left()), std::round(box.top())));
        painter.save();
        // Multiplying keeps an opacity already set on the painter: 0.5 and 0.5 give 0.25.
        painter.setOpacity(painter.opacity() * marker->opacity());
        paintMarker(painter, marker, box, viewport);
        painter.restore();
    }
}

void MarkerLayer::paintMarker(QPainter& painter, MapMarker* marker, const QRectF& box,
                              const MapViewport& viewport) {
    const QRectF local(QPointF(0, 0), box.size());
    // Under scaling or rotation a cached pixmap would be resampled, so such painters get the
    // marker painted directly.
    const bool plainTransform = painter.transform().type() <= QTransform::TxTranslate;
    if (!marker->isCached() || !plainTransform) {
        painter.translate(box.topLeft());
        marker->paint(painter, local, viewport);
        return;
    }
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const double rotation = viewport.camera().rotation;
    const QMarginsF margins = marker->paintMargins();
    auto it = m_looks.find(marker);
    // Pixel ratio and rotation are compared here because they can change without a signal from the
    // marker.
    if (it == m_looks.end() || it->dpr != dpr || it->rotation != rotation) {
        const QSizeF logical = local.marginsAdded(margins).size();
        // A 20×20 box with margins of 5 at a pixel ratio of 2 needs a 60×60 pixel image.
        QImage image((logical * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            // The scope ends the painter before the image's pixels are read.
            QPainter look(&image);
            look.translate(margins.left(), margins.top());
            marker->paint(look, local, viewport);
        }
        // Keep only what was painted: most of the margins stay empty, and blending empty
        // pixels every frame costs as much as blending painted ones.
        const QRect used = paintedBounds(image);
        QPixmap pixmap = QPixmap::fromImage(image.copy(used));
        pixmap.setDevicePixelRatio(dpr);
        // Pixel positions become logical ones here: a first used pixel at (8, 6), ratio 2 and
        // margins of 5 give the offset (-1, -2) from the box.
        const QPointF offset = QPointF(used.topLeft()) / dpr - QPointF(margins.left(), margins.top());
        it = m_looks.insert(marker, Look{pixmap, offset, dpr, rotation});
    }
    if (!it->pixmap.isNull()) {
        painter.drawPixmap(box.topLeft() + it->offset, it->pixmap);
    }
}

}  // namespace kestrix
