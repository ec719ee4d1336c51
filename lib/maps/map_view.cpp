/*
 * Holds the map's camera and layer stack, and paints them into a cached image that paint events
 * copy to the screen. Camera setters go through applyCamera, which normalizes the camera, lays the
 * layers out again, marks the frame stale and then signals the change. A layer's own repaint
 * request takes a slower path: a timer gathers requests, and the new drawing is compared with the
 * last so that just the differing blocks are updated. Mouse, wheel and touch events are passed on
 * to the pointer handler, which keeps the gesture state.
 */
#include "maps/map_view.h"

#include "core/clock.h"

#include "maps/map_layer.h"
#include "maps/map_pointer_handler.h"
#include "maps/marker_layer.h"
#include "maps/web_mercator.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kestrix {

MapView::MapView(QWidget* parent) : MapView(systemClock(), parent) {}

MapView::MapView(Clock& clock, QWidget* parent)
    : QWidget(parent),
      m_doubleTapMs(QGuiApplication::styleHints()->mouseDoubleClickInterval()),
      m_pointer(std::make_unique<MapPointerHandler>(*this, clock)) {
    // Qt no longer erases the background first, so paintEvent has to cover every exposed pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Without tracking, moves would arrive only while a button is down and hover would not be
    // called.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

// Layers may outlive the view, so each is detached here. Disconnecting comes first so that a
// repaint signal sent while detaching cannot reach a view that is being destroyed.
MapView::~MapView() {
    for (const QPointer<MapLayer>& layer : std::as_const(m_layers)) {
        if (layer != nullptr) {
            disconnect(layer, nullptr, this, nullptr);
            layer->attach(nullptr);
        }
    }
}

MapViewport MapView::viewport() const { return MapViewport(m_camera, QSizeF(size())); }

MapCamera MapView::normalized(MapCamera camera) const {
    // Clamping does not remove NaN, so a camera with a non-finite part is replaced by the current
    // one, which applyCamera then sees as no change.
    if (!std::isfinite(camera.zoom) || !std::isfinite(camera.rotation) ||
        !std::isfinite(camera.center.latitude) || !std::isfinite(camera.center.longitude)) {
        return m_camera;
    }
    camera.zoom = std::clamp(camera.zoom, m_minZoom, m_maxZoom);
    camera.center.latitude =
        std::clamp(camera.center.latitude, -web_mercator::kMaxLatitude, web_mercator::kMaxLatitude);
    // Wraps across the date line: 190 gives fmod(370, 360) = 10 and so -170, while -190 gives -10,
    // then 350, and so 170. Exactly 180 becomes -180.
    if (camera.center.longitude < -180.0 || camera.center.longitude >= 180.0) {
        const double wrapped = std::fmod(camera.center.longitude + 180.0, 360.0);
        camera.center.longitude = (wrapped < 0.0 ? wrapped + 360.0 : wrapped) - 180.0;
    }
    // fmod keeps the sign of its first argument, so a negative result needs a full turn added: -30
    // becomes 330.
    if (camera.rotation < 0.0 || camera.rotation >= 360.0) {
        const double wrapped = std::fmod(camera.rotation, 360.0);
        camera.rotation = wrapped < 0.0 ? wrapped + 360.0 : wrapped;
    }
    return camera;
}

void MapView::applyCamera(const MapCamera& camera, bool byGesture) {
    const MapCamera next = normalized(camera);
    // An unchanged camera sends no signal, so a listener that sets the same camera again does not
    // start a loop.
    if (next == m_camera) {
        return;
    }
    // The camera is stored before relayout, because viewport() reads it, and the signal goes out
    // last so that listeners find camera and layers already in step.
    m_camera = next;
    relayout();
    redraw();
    emit cameraChanged(m_camera, byGesture);
}

void MapView::relayout() {
    // Remembers which size the layers were laid out for; paintMap and frameCurrent compare it with
    // the actual size.
    m_layoutSize = size();
    const MapViewport current = viewport();
    for (const QPointer<MapLayer>& layer : std::as_const(m_layers)) {
        if (layer != nullptr) {
            layer->updateViewport(current);
        }
    }
}

void MapView::setCamera(const MapCamera& camera) {
    // A running glide or zoom would otherwise move the camera away again on its next animation
    // frame.
    m_pointer->stopAnimations();
    applyCamera(camera, false);
}

void MapView::setCenter(const GeoCoordinate& center) {
    MapCamera camera = m_camera;
    camera.center = center;
    setCamera(camera);
}

void MapView::setZoom(double zoom) {
    MapCamera camera = m_camera;
    camera.zoom = zoom;
    setCamera(camera);
}

void MapView::setRotation(double degrees) {
    MapCamera camera = m_camera;
    camera.rotation = degrees;
    setCamera(camera);
}

void MapView::zoomBy(double delta) { setZoom(m_camera.zoom + delta); }

// Limits given in the wrong order are swapped, since std::clamp needs the lower one first.
// Applying the current camera again pulls it inside: zoom 20 under limits 2 to 18 becomes 18 and
// is signalled as not by gesture.
void MapView::setZoomLimits(double minZoom, double maxZoom) {
    m_minZoom = std::min(minZoom, maxZoom);
    m_maxZoom = std::max(minZoom, maxZoom);
    applyCamera(m_camera, false);
}

QPointF MapView::toScreen(const GeoCoordinate& coordinate) const { return viewport().toScreen(coordinate); }

GeoCoordinate MapView::toCoordinate(const QPointF& point) const { return viewport().toCoordinate(point); }

void MapView::addLayer(MapLayer* layer) { insertLayer(m_layers.size(), layer); }

void MapView::insertLayer(qsizetype index, MapLayer* layer) {
    // A layer listed twice would be painted twice and have its signals connected twice.
    if (layer == nullptr || layers().contains(layer)) {
        return;
    }
    m_layers.insert(std::clamp<qsizetype>(index, 0, m_layers.size()), layer);
    connect(layer, &MapLayer::repaintNeeded, this, &MapView::onLayerChanged);
    // QPointers to a dying object are already null when destroyed is emitted, so removing the null
    // entries drops exactly the layers that are gone.
    connect(layer, &QObject::destroyed, this, [this] {
        m_layers.removeAll(nullptr);
        redraw();
    });
    layer->attach(this);
    // A view without a size skips this; the layer then gets its viewport from the relayout in
    // resizeEvent.
    if (!size().isEmpty()) {
        layer->updateViewport(viewport());
    }
    redraw();
}

void MapView::removeLayer(MapLayer* layer) {
    // A layer that is not in this view is left alone, so it stays attached to any other view that
    // shows it.
    if (layer == nullptr || m_layers.removeAll(layer) == 0) {
        return;
    }
    // This also drops the destroyed connection, so adding the layer again later does not leave
    // two.
    disconnect(layer, nullptr, this, nullptr);
    layer->attach(nullptr);
    redraw();
}

QList<MapLayer*> MapView::layers() const {
    QList<MapLayer*> result;
    for (const QPointer<MapLayer>& layer : m_layers) {
        if (layer != nullptr) {
            result.append(layer);
        }
    }
    return result;
}

void MapView::setBackgroundColor(const QColor& color) {
    m_background = color;
    redraw();
}

void MapView::setAttribution(const QString& text) {
    if (text == m_attribution) {
        return;
    }
    m_attribution = text;
    redraw();
}

void MapView::setInteractions(MapInteractions interactions) { m_interactions = interactions; }

void MapView::setPointerTimings(int doubleTapMs, int longPressMs) {
    m_doubleTapMs = std::max(0, doubleTapMs);
    m_longPressMs = std::max(1, longPressMs);
}

bool MapView::isGestureActive() const { return m_pointer->isGestureActive(); }

MapMarker* MapView::markerAt(const QPointF& point) const {
    const MapViewport current = viewport();
    // Goes from the last layer to the first, because the last is painted on top. Layers of other
    // kinds and null entries fail the cast and are skipped.
    for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it) {
        if (auto* markers = qobject_cast<MarkerLayer*>(it->data())) {
            if (MapMarker* marker = markers->markerAt(point, current)) {
                return marker;
            }
        }
    }
    return nullptr;
}

void MapView::paintMap(QPainter& painter) {
    // The view can be painted before its resize event has come; the layers would then still be
    // laid out for the old size.
    if (size() != m_layoutSize) {
        relayout();
    }
    const MapViewport current = viewport();
    auto shown = [](const MapLayer* layer) {
        return layer != nullptr && layer->isVisible() && layer->opacity() > 0.0;
    };
    // Nothing below a layer that hides the whole view needs painting.
    qsizetype first = m_layers.size();
    // On a hit, the loop stops with the covering layer at first - 1, and the step back below
    // starts painting there. With four layers and layer 2 covering the view, it stops at 3 and
    // painting starts at 2. A result of 0 means no layer covers the view, so the background is
    // needed.
    while (first > 0) {
        MapLayer* layer = m_layers[first - 1];
        if (shown(layer) && layer->opacity() >= 1.0 && layer->coversView(current)) {
            break;
        }
        --first;
    }
    if (first == 0) {
        painter.fillRect(QRectF(QPointF(0, 0), current.size()), m_background);
    } else {
        --first;
    }
    // Scaled and turned images are sampled smoothly at rest and quickly while a gesture
    // moves the map every frame.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !isGestureActive());
    for (qsizetype i = first; i < m_layers.size(); ++i) {
        MapLayer* layer = m_layers[i];
        if (!shown(layer)) {
            continue;
        }
        // Keeps a layer's transform, pen, clip and opacity from leaking into the next layer.
        painter.save();
        painter.setOpacity(layer->opacity());
        layer->paint(painter, current);
        painter.restore();
    }
    paintAttribution(painter);
}

void MapView::paintAttribution(QPainter& painter) {
    if (m_attribution.isEmpty()) {
        return;
    }
    painter.save();
    QFont font = this->font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QSizeF text(metrics.horizontalAdvance(m_attribution), metrics.height());
    const QSizeF box(text.width() + 12.0, text.height() + 4.0);
    // Centred, and 4 pixels above the bottom edge: a text 100 wide in a view 400 wide gets a box
    // 112 wide starting at x = 144.
    const QRectF rect(QPointF((width() - box.width()) / 2.0, height() - box.height() - 4.0), box);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 180));
    painter.drawRoundedRect(rect, 3.0, 3.0);
    painter.setPen(QColor(0x42, 0x42, 0x42));
    painter.drawText(rect, Qt::AlignCenter, m_attribution);
    painter.restore();
}

void MapView::redraw() {
    // The stale flag makes the next paint event draw the map anew; without it, the old frame would
    // just be copied again. Several calls before that event still make one drawing.
    m_frameStale = true;
    update();
}

void MapView::onLayerChanged() {
    constexpr qint64 kFrameMs = 50;
    // Until the frame is due, a repaint of something over the map shows the last drawing.
    m_layersChanged = true;
    if (m_frameTimer == nullptr) {
        m_frameTimer = new QTimer(this);
        m_frameTimer->setSingleShot(true);
        connect(m_frameTimer, &QTimer::timeout, this, &MapView::refreshFrame);
    }
    // The drawing already scheduled will include this change too.
    if (m_frameTimer->isActive()) {
        return;
    }
    // Waits for the rest of the frame time: 20 ms after the last drawing the timer gets 30 ms,
    // after 80 ms it gets 0. Before the first drawing there is no wait.
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : kFrameMs;
    m_frameTimer->start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)));
}

bool MapView::frameCurrent() const {
    const qreal dpr = devicePixelRatioF();
    // The pixel ratio counts as well as the size, since moving the window to another screen can
    // change it while the widget's size stays the same.
    return !m_frameStale && m_frame.size() == (QSizeF(size()) * dpr).toSize() && m_frame.devicePixelRatio() == dpr &&
           m_frameCamera == m_camera && size() == m_layoutSize;
}

void MapView::drawFrame(QImage& target) {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (target.size() != pixels) {
        // The map is opaque: a frame without alpha is copied, not blended, onto the screen.
        target = QImage(pixels, QImage::Format_RGB32);
    }
    // With the ratio set, painters on the image work in widget units, so paintMap needs no scaling
    // of its own.
    target.setDevicePixelRatio(dpr);
    {
        // The inner block ends the painter before the image is swapped, compared or copied.
        QPainter painter(&target);
        paintMap(painter);
    }
    // Both flags are cleared whoever asked for the drawing, so a frame timer still running finds
    // nothing left to do.
    m_frameStale = false;
    m_layersChanged = false;
    m_frameCamera = m_camera;
    m_sinceFrame.restart();
}

void MapView::refreshFrame() {
    if (!m_layersChanged) {
        return;
    }
    // Comparing makes sense only against a frame that matches what the view shows now; otherwise
    // the whole view is redrawn.
    if (!frameCurrent() || !isVisible()) {
        redraw();
        return;
    }
    // Only the blocks whose pixels changed are repainted, so that what lies over the map
    // (panels, instruments) is painted again only where a vehicle or a track moved under it.
    drawFrame(m_nextFrame);
    const QRegion changed = changedRegion(m_frame, m_nextFrame);
    // The new drawing must be in m_frame before the paint event copies from it; the old image
    // becomes the buffer for the next one.
    std::swap(m_frame, m_nextFrame);
    if (!changed.isEmpty()) {
        update(changed);
    }
}

QRegion MapView::changedRegion(const QImage& before, const QImage& after) const {
    constexpr int kBlock = 32;
    // Images that cannot be compared byte by byte count as changed all over.
    if (before.size() != after.size() || before.format() != after.format() || before.depth() != 32) {
        return QRegion(QRect(QPoint(0, 0), size()));
    }
    // Rounded up so that a partial block at the edge counts: 100 pixels make 4 columns, the last 4
    // pixels wide.
    const int columns = (after.width() + kBlock - 1) / kBlock;
    const int rows = (after.height() + kBlock - 1) / kBlock;
    std::vector<char> dirty(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
    const std::size_t lineBytes = static_cast<std::size_t>(after.width()) * 4;
    for (int y = 0; y < after.height(); ++y) {
        const uchar* a = before.constScanLine(y);
        const uchar* b = after.constScanLine(y);
        // Comparing the whole line first makes unchanged lines cheap; blocks are looked at only
        // where a line differs.
        if (std::memcmp(a, b, lineBytes) == 0) {
            continue;
        }
        char* row = dirty.data() + static_cast<std::size_t>(y / kBlock) * static_cast<std::size_t>(columns);
        for (int column = 0; column < columns; ++column) {
            if (row[column]) {
                continue;
            }
            const std::size_t offset = static_cast<std::size_t>(column) * kBlock * 4;
            // The last block may be cut short: at width 100, its offset is 384 of 400 bytes, so 16
            // bytes are compared and not 128.
            const std::size_t bytes = std::min<std::size_t>(kBlock * 4, lineBytes - offset);
            if (std::memcmp(a + offset, b + offset, bytes) != 0) {
                row[column] = 1;
            }
        }
    }
    const qreal dpr = after.devicePixelRatio();
    QRegion region;
    for (int row = 0; row < rows; ++row) {
        const char* line = dirty.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
        for (int column = 0; column < columns;) {
            if (!line[column]) {
                ++column;
                continue;
            }
            const int start = column;
            // Neighbouring dirty blocks are joined into one rectangle, which keeps the region
            // simple.
            while (column < columns && line[column]) {
                ++column;
            }
            const QRectF pixels(start * kBlock, row * kBlock, (column - start) * kBlock, kBlock);
            const QRectF local(pixels.topLeft() / dpr, pixels.size() / dpr);
            // Rounded outwards so that no changed pixel is missed: at ratio 1.5, pixels 32 to 64
            // are 21.3 to 42.7 in widget units and become 21 to 43. The intersection cuts off what
            // partial edge blocks stick out.
            region += local.toAlignedRect() & rect();
        }
    }
    return region;
}

void MapView::paintEvent(QPaintEvent* event) {
    if (!frameCurrent()) {
        drawFrame(m_frame);
    }
    const qreal dpr = m_frame.devicePixelRatio();
    QPainter painter(this);
    for (const QRect& dirty : event->region()) {
        // The source rectangle is in image pixels: at ratio 2, a dirty area at (10, 10) of 20 by
        // 20 is read from (20, 20), 40 by 40.
        painter.drawImage(dirty, m_frame, QRectF(QPointF(dirty.topLeft()) * dpr, QSizeF(dirty.size()) * dpr).toRect());
    }
}

void MapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Layers get the new size before ready is emitted, so its listeners can convert coordinates
    // and use the layers at once. The signal comes once, even if the view later becomes empty and
    // grows again.
    relayout();
    if (!m_ready && !size().isEmpty()) {
        m_ready = true;
        emit ready();
    }
}

bool MapView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            m_pointer->touch(static_cast<QTouchEvent*>(event));
            // An unaccepted TouchBegin would stop Qt from sending the updates and the end that
            // follow it.
            event->accept();
            return true;
        default:
            return QWidget::event(event);
    }
}

namespace {

// Touch input arrives as touch events; the mouse events Qt makes from it are not needed.
bool synthesized(const QMouseEvent* event) {
    return event->source() == Qt::MouseEventSynthesizedByQt ||
           event->source() == Qt::MouseEventSynthesizedBySystem;
}

}  // namespace

void MapView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (m_pointer->isTouchActive() && synthesized(event)) {
        return;
    }
    // Only the primary button alone starts anything; a second button during a press is
    // ignored too.
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton || m_pointer->isTracking()) {
        return;
    }
    m_pointer->press(event->position(), event->globalPosition(), static_cast<qint64>(event->timestamp()));
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (m_pointer->isTouchActive() && synthesized(event)) {
        return;
    }
    // A press that was ignored, such as one with the right button, starts no tracking, so its
    // moves still count as hovering.
    if (m_pointer->isTracking()) {
        m_pointer->move(event->position(), event->globalPosition(), static_cast<qint64>(event->timestamp()));
    } else {
        m_pointer->hover(event->position());
    }
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (m_pointer->isTouchActive() && synthesized(event)) {
        return;
    }
    // Releasing another button does not end the press, and a left release whose press was ignored
    // does nothing.
    if (event->button() == Qt::LeftButton && m_pointer->isTracking()) {
        m_pointer->release(event->position(), event->globalPosition(),
                           static_cast<qint64>(event->timestamp()));
    }
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click has already come as a press; double taps are told
    // apart there, alike for mouse and touch.
    event->accept();
}

void MapView::wheelEvent(QWheelEvent* event) {
    event->accept();
    // Qt counts 120 units per wheel notch, so a fine wheel or touchpad reporting 60 gives half a
    // notch.
    m_pointer->wheel(event->position(), event->angleDelta().y() / 120.0);
}

}  // namespace kestrix
