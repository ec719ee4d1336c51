/*
 * Turns mouse, wheel and touch input into camera moves, taps and marker drags on a MapView. m_mode
 * is the state machine: press() picks a starting mode, move() promotes it once the pointer has
 * passed the slop, and release() or cancel() puts it back to Idle. touch() feeds a single finger
 * through these same steps and handles two fingers itself. Fling and double-tap zoom run on clock
 * timers after release, with m_mode already Idle. Camera moves are computed from an anchor
 * coordinate and its wanted place on screen, and are bracketed by beginGesture() and endGesture().
 */
#include "maps/map_pointer_handler.h"

#include "maps/map_marker.h"
#include "maps/map_view.h"

#include <QCursor>
#include <QEasingCurve>
#include <QTouchEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace kestrix {

namespace {

double distance(const QPointF& a, const QPointF& b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

double angleOf(const QPointF& a, const QPointF& b) {
    return std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / std::numbers::pi;
}

// An angle difference within -180..180.
double wrapped(double degrees) {
    // fmod keeps the sign of its input, hence the correction: 350 gives 170 - 180 = -10, and -190
    // gives -10 + 360 - 180 = 170. Exactly 180 comes out as -180.
    degrees = std::fmod(degrees + 180.0, 360.0);
    return (degrees < 0.0 ? degrees + 360.0 : degrees) - 180.0;
}

}  // namespace

MapPointerHandler::MapPointerHandler(MapView& view, Clock& clock) : m_view(view), m_clock(clock) {}

// Does nothing while a gesture is open, so a pan that turns into a pinch and back is announced as
// one.
void MapPointerHandler::beginGesture() {
    if (!m_gestureActive) {
        m_gestureActive = true;
        emit m_view.gestureStarted();
    }
}

void MapPointerHandler::endGesture() {
    if (m_gestureActive) {
        m_gestureActive = false;
        m_view.update();  // at rest again: repaint at full quality
        emit m_view.gestureEnded();
    }
}

void MapPointerHandler::apply(const MapCamera& camera) { m_view.applyCamera(camera, true); }

void MapPointerHandler::stopAnimations() {
    // Read before the timers are cancelled. Animations run in Idle mode; in another mode the open
    // gesture belongs to a drag or pinch and must stay open, as when the wheel turns during a pan.
    const bool running = m_flingTimer.isActive() || isZooming();
    m_flingTimer.cancel();
    m_fling.reset();
    // A stopped zoom stays where it is rather than jumping to its end.
    m_zoomTimer.cancel();
    if (running && m_mode == Mode::Idle) {
        endGesture();
    }
}

void MapPointerHandler::press(const QPointF& local, const QPointF& global, qint64 timeMs) {
    // Must come before m_mode changes, because a stopped fling or zoom closes its gesture only in
    // Idle.
    stopAnimations();
    m_pressLocal = local;
    m_pressGlobal = global;
    m_longPressFired = false;
    m_velocity.reset();
    m_velocity.add(local, timeMs);

    if (MapMarker* marker = m_view.markerAt(local)) {
        flushPendingTap();
        m_marker = marker;
        m_mode = Mode::MarkerPressed;
        return;
    }
    // Near enough and soon enough: the first tap is discarded, so a double tap emits no tapped
    // signal at all.
    if (m_tapTimer.isActive() && m_pendingTap && distance(local, m_pendingTap->local) <= kDoubleTapSlop) {
        m_tapTimer.cancel();
        m_pendingTap.reset();
        m_mode = Mode::SecondTapPressed;
        return;
    }
    // If a tap is still waiting, this press is too far from it to pair up, so it goes out first.
    flushPendingTap();
    m_mode = Mode::Pressed;
    m_longPressTimer = m_clock.singleShot(Clock::Duration(m_view.m_longPressMs), [this] { onLongPress(); });
}

void MapPointerHandler::beginPan(const QPointF& anchor, const QPointF& local, qint64 timeMs) {
    m_longPressTimer.cancel();
    m_mode = Mode::Panning;
    // The anchor is the coordinate under the given anchor point, not under the pointer now. If the
    // press was at x = 100 and the slop is passed at 110, the map shifts by 10 at once and stays
    // fixed to the pointer from then on.
    m_anchor = m_view.toCoordinate(anchor);
    beginGesture();
    m_velocity.add(local, timeMs);
    const MapCamera camera = m_view.camera();
    apply(m_view.viewport().cameraWithCoordinateAt(m_anchor, local, camera.zoom, camera.rotation));
}

void MapPointerHandler::move(const QPointF& local, const QPointF& global, qint64 timeMs) {
    const bool pastSlop = distance(local, m_pressLocal) >= kSlop;
    const MapInteractions allowed = m_view.m_interactions;
    switch (m_mode) {
        case Mode::Idle:
            hover(local);
            return;
        case Mode::Moved:
        case Mode::Pinching:
            return;
        case Mode::Pressed:
            if (pastSlop) {
                m_longPressTimer.cancel();
                if (allowed.testFlag(MapInteraction::DragPan)) {
                    beginPan(m_pressLocal, local, timeMs);
                } else {
                    // Swallows the rest of this press, so its release is not taken for a tap.
                    m_mode = Mode::Moved;
                }
            }
            return;
        case Mode::Panning: {
            m_velocity.add(local, timeMs);
            const MapCamera camera = m_view.camera();
            apply(m_view.viewport().cameraWithCoordinateAt(m_anchor, local, camera.zoom, camera.rotation));
            return;
        }
        case Mode::MarkerPressed:
            if (!pastSlop) {
                return;
            }
            if (m_marker != nullptr && m_marker->isDraggable()) {
                startMarkerDrag(local, global);
            } else if (allowed.testFlag(MapInteraction::DragPan)) {
                m_marker = nullptr;
                beginPan(m_pressLocal, local, timeMs);
            } else {
                m_marker = nullptr;
                m_mode = Mode::Moved;
            }
            return;
        case Mode::MarkerDragging:
            if (m_marker != nullptr) {
                m_dragCoordinate = m_view.toCoordinate(local + m_grab);
                emit m_marker->dragMoved(m_dragCoordinate, global);
            }
            return;
        case Mode::SecondTapPressed:
            if (!pastSlop) {
                return;
            }
            if (allowed.testFlag(MapInteraction::DoubleTapDragZoom)) {
                // Anchor and zoom are taken before anything moves, then control falls through so
                // that this same event already zooms.
                m_mode = Mode::SecondTapZooming;
                m_anchor = m_view.toCoordinate(m_pressLocal);
                m_startZoom = m_view.camera().zoom;
                beginGesture();
            } else if (allowed.testFlag(MapInteraction::DragPan)) {
                beginPan(m_pressLocal, local, timeMs);
                return;
            } else {
                m_mode = Mode::Moved;
                return;
            }
            [[fallthrough]];
        // kDragZoomPixels of travel make one level: from zoom 12, half of that downwards gives
        // 12.5, as far as the view's limits allow.
        case Mode::SecondTapZooming: {
            // Dragging down zooms in, up zooms out, about the pressed point.
            const double zoom = std::clamp(m_startZoom + (local.y() - m_pressLocal.y()) / kDragZoomPixels,
                                           m_view.minZoom(), m_view.maxZoom());
            apply(m_view.viewport().cameraWithCoordinateAt(m_anchor, m_pressLocal, zoom,
                                                           m_view.camera().rotation));
            return;
        }
    }
}

void MapPointerHandler::startMarkerDrag(const QPointF& local, const QPointF& global) {
    m_mode = Mode::MarkerDragging;
    // Offset from the press point to the marker's own point, added to later positions so the
    // marker does not jump. With the marker at (50, 80) pressed at (54, 70) it is (-4, 10), and a
    // pointer at (64, 90) reports the place under (60, 100).
    m_grab = m_view.toScreen(m_marker->coordinate()) - m_pressLocal;
    m_marker->setDragging(true);
    m_view.setCursor(Qt::ClosedHandCursor);
    m_dragCoordinate = m_marker->coordinate();
    emit m_marker->dragStarted(m_dragCoordinate, m_pressGlobal);
    // A slot of dragStarted may have cancelled the drag or removed the marker, so both are tested
    // again.
    if (m_marker != nullptr && m_mode == Mode::MarkerDragging) {
        m_dragCoordinate = m_view.toCoordinate(local + m_grab);
        emit m_marker->dragMoved(m_dragCoordinate, global);
    }
}

void MapPointerHandler::release(const QPointF& local, const QPointF& global, qint64 timeMs) {
    Q_UNUSED(global);
    m_longPressTimer.cancel();
    // Cleared before any signal goes out, so slots see the handler at rest, and a fling or zoom
    // started below runs in Idle as stopAnimations() expects.
    const Mode mode = std::exchange(m_mode, Mode::Idle);
    QPointer<MapMarker> marker = std::exchange(m_marker, nullptr);
    const MapInteractions allowed = m_view.m_interactions;
    switch (mode) {
        case Mode::Idle:
        case Mode::Moved:
        case Mode::Pinching:
            break;
        case Mode::Pressed:
            if (!m_longPressFired) {
                // The coordinate is fixed now, so a tap held back for the double-tap wait still
                // names the place that was pressed, even if the map moves meanwhile.
                const PendingTap tap{m_view.toCoordinate(m_pressLocal), m_pressLocal, m_pressGlobal};
                // With DoubleTapZoom off or no wait set, the tap goes out at once and no
                // second-tap mode can follow, the drag zoom included.
                if (allowed.testFlag(MapInteraction::DoubleTapZoom) && m_view.m_doubleTapMs > 0) {
                    m_pendingTap = tap;
                    m_tapTimer =
                        m_clock.singleShot(Clock::Duration(m_view.m_doubleTapMs), [this] { flushPendingTap(); });
                } else {
                    emitTap(tap);
                }
            }
            break;
        case Mode::Panning: {
            const QPointF velocity = m_velocity.velocity(timeMs);
            // A fling keeps the gesture open, and flingStep() or stopAnimations() closes it later.
            if (allowed.testFlag(MapInteraction::FlingPan) && KineticFling(velocity).isWorthStarting()) {
                startFling(velocity);
            } else {
                endGesture();
            }
            break;
        }
        case Mode::MarkerPressed:
            if (marker != nullptr) {
                emit marker->tapped(m_pressGlobal);
            }
            break;
        case Mode::MarkerDragging:
            if (marker != nullptr) {
                marker->setDragging(false);
                emit marker->dragEnded(m_dragCoordinate);
            }
            break;
        case Mode::SecondTapPressed:
            if (allowed.testFlag(MapInteraction::DoubleTapZoom)) {
                startDoubleTapZoom(m_pressLocal);
            }
            break;
        case Mode::SecondTapZooming:
            endGesture();
            break;
    }
    updateCursor(local);
}

// Ends whatever the pointer holds without a tap or fling. A marker drag still gets dragEnded with
// its last coordinate, so listeners are not left in mid-drag. A fling or zoom animation runs on,
// because its mode is already Idle.
void MapPointerHandler::cancel() {
    m_longPressTimer.cancel();
    const Mode mode = std::exchange(m_mode, Mode::Idle);
    QPointer<MapMarker> marker = std::exchange(m_marker, nullptr);
    m_touchActive = false;
    m_touchId = -1;
    if (mode == Mode::MarkerDragging && marker != nullptr) {
        marker->setDragging(false);
        emit marker->dragEnded(m_dragCoordinate);
    }
    if (mode == Mode::Panning || mode == Mode::SecondTapZooming || mode == Mode::Pinching) {
        endGesture();
    }
    m_view.unsetCursor();
}

void MapPointerHandler::hover(const QPointF& local) { updateCursor(local); }

void MapPointerHandler::updateCursor(const QPointF& local) {
    MapMarker* marker = m_view.markerAt(local);
    std::optional<Qt::CursorShape> shape;
    if (marker != nullptr) {
        shape = marker->cursorShape();
        if (!shape && marker->isDraggable()) {
            shape = marker->isDragging() ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
        }
    }
    if (shape) {
        m_view.setCursor(*shape);
    } else {
        m_view.unsetCursor();
    }
}

void MapPointerHandler::wheel(const QPointF& local, double notches) {
    if (!m_view.m_interactions.testFlag(MapInteraction::ScrollWheelZoom) || notches == 0.0) {
        return;
    }
    stopAnimations();
    const MapCamera camera = m_view.camera();
    const double zoom =
        std::clamp(camera.zoom + notches * kWheelZoomPerNotch, m_view.minZoom(), m_view.maxZoom());
    if (zoom == camera.zoom) {
        return;
    }
    // A wheel turned during a drag belongs to that drag's gesture.
    const bool own = !m_gestureActive;
    if (own) {
        beginGesture();
    }
    apply(m_view.viewport().cameraWithCoordinateAt(m_view.toCoordinate(local), local, zoom, camera.rotation));
    if (own) {
        endGesture();
    }
}

void MapPointerHandler::startFling(const QPointF& velocity) {
    m_fling.emplace(velocity);
    // Each step is worked out from this start and the time gone by, not from the step before, so
    // late or missed ticks do not change the path.
    m_flingCenter = m_view.camera().center;
    m_flingStart = m_clock.now();
    m_flingTimer = m_clock.periodic(kFrame, [this] { flingStep(); });
}

void MapPointerHandler::flingStep() {
    if (!m_fling) {
        m_flingTimer.cancel();
        return;
    }
    const double seconds = std::chrono::duration<double>(m_clock.now() - m_flingStart).count();
    const MapViewport viewport = m_view.viewport();
    const MapCamera camera = m_view.camera();
    // The starting centre is drawn away from the middle by the offset so far: an offset of (30, 0)
    // shows it 30 pixels to the right, so the map moves right.
    apply(viewport.cameraWithCoordinateAt(m_flingCenter, viewport.viewCenter() + m_fling->offsetAt(seconds),
                                          camera.zoom, camera.rotation));
    if (m_fling && m_fling->isFinishedAt(seconds)) {
        m_flingTimer.cancel();
        m_fling.reset();
        endGesture();
    }
}

void MapPointerHandler::startDoubleTapZoom(const QPointF& local) {
    const double zoom = m_view.camera().zoom;
    m_zoomTarget = std::clamp(zoom + 1.0, m_view.minZoom(), m_view.maxZoom());
    // Already at the maximum: no timer and no gesture. Just below it the step is shorter, for
    // example from 18.4 to 19 with a maximum of 19.
    if (m_zoomTarget <= zoom) {
        return;
    }
    m_startZoom = zoom;
    m_zoomFocus = local;
    m_anchor = m_view.toCoordinate(local);
    beginGesture();
    m_zoomStart = m_clock.now();
    m_zoomTimer = m_clock.periodic(kFrame, [this] { zoomStep(); });
}

void MapPointerHandler::zoomStep() {
    const double elapsed = std::chrono::duration<double, std::milli>(m_clock.now() - m_zoomStart).count();
    const double progress = std::min(1.0, elapsed / kDoubleTapZoomMs);
    // OutCubic starts fast and slows down: halfway through the time t is 0.875, so a zoom from 12
    // to 13 stands at 12.875. The last step uses m_zoomTarget itself, free of rounding.
    const double t = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress);
    const double zoom = progress >= 1.0 ? m_zoomTarget : m_startZoom + (m_zoomTarget - m_startZoom) * t;
    apply(m_view.viewport().cameraWithCoordinateAt(m_anchor, m_zoomFocus, zoom, m_view.camera().rotation));
    if (progress >= 1.0) {
        m_zoomTimer.cancel();
        endGesture();
    }
}

void MapPointerHandler::onLongPress() {
    if (m_mode != Mode::Pressed) {
        return;
    }
    // The mode stays Pressed, so the pointer can still go on to pan; the flag only keeps the
    // release from counting as a tap.
    m_longPressFired = true;
    emit m_view.longPressed(m_view.toCoordinate(m_pressLocal), m_pressLocal, m_pressGlobal);
}

void MapPointerHandler::flushPendingTap() {
    m_tapTimer.cancel();
    // Emptied before the signal, so a slot that gets back here cannot deliver the tap twice.
    if (std::optional<PendingTap> tap = std::exchange(m_pendingTap, std::nullopt)) {
        emitTap(*tap);
    }
}

void MapPointerHandler::emitTap(const PendingTap& tap) {
    emit m_view.tapped(tap.coordinate, tap.local, tap.global);
}

void MapPointerHandler::startPinch(const QPointF& a, const QPointF& b) {
    m_longPressTimer.cancel();
    if (m_mode == Mode::MarkerDragging && m_marker != nullptr) {
        m_marker->setDragging(false);
        emit m_marker->dragEnded(m_dragCoordinate);
    }
    m_marker = nullptr;
    m_mode = Mode::Pinching;
    beginGesture();
    const MapCamera camera = m_view.camera();
    m_pinchMiddle = (a + b) / 2.0;
    // At least 1, since updatePinch() divides by it.
    m_pinchDistance = std::max(1.0, distance(a, b));
    m_pinchAngle = angleOf(a, b);
    m_pinchRotation = camera.rotation;
    m_rotating = false;
    m_startZoom = camera.zoom;
    m_anchor = m_view.toCoordinate(m_pinchMiddle);
}

void MapPointerHandler::updatePinch(const QPointF& a, const QPointF& b) {
    const MapInteractions allowed = m_view.m_interactions;
    const MapCamera camera = m_view.camera();
    const QPointF middle = (a + b) / 2.0;
    double zoom = camera.zoom;
    if (allowed.testFlag(MapInteraction::PinchZoom)) {
        // Doubling the finger distance adds one level: from 100 to 200 pixels is log2(2) = 1.
        zoom = std::clamp(m_startZoom + std::log2(std::max(1.0, distance(a, b)) / m_pinchDistance),
                          m_view.minZoom(), m_view.maxZoom());
    }
    double rotation = camera.rotation;
    if (allowed.testFlag(MapInteraction::Rotate)) {
        // Wrapping matters where the angle flips sign: from 175 to -175 the raw difference is
        // -350, the real turn 10.
        const double turned = wrapped(angleOf(a, b) - m_pinchAngle);
        if (!m_rotating && std::abs(turned) >= kRotationThreshold) {
            // Start turning from here, so the map does not jump by the threshold.
            m_rotating = true;
            m_pinchAngle = angleOf(a, b);
            m_pinchRotation = camera.rotation;
        } else if (m_rotating) {
            rotation = m_pinchRotation + turned;
        }
    }
    // Without PinchMove the anchor stays at the first middle point, and the map does not follow
    // the fingers.
    const QPointF focus = allowed.testFlag(MapInteraction::PinchMove) ? middle : m_pinchMiddle;
    apply(m_view.viewport().cameraWithCoordinateAt(m_anchor, focus, zoom, rotation));
}

void MapPointerHandler::touch(QTouchEvent* event) {
    if (event->type() == QEvent::TouchCancel) {
        cancel();
        return;
    }
    const qint64 timeMs = static_cast<qint64>(event->timestamp());
    QList<const QEventPoint*> down;
    for (const QEventPoint& point : event->points()) {
        if (point.state() != QEventPoint::Released) {
            down.append(&point);
        }
    }
    auto find = [event](int id) -> const QEventPoint* {
        for (const QEventPoint& point : event->points()) {
            if (point.id() == id) {
                return &point;
            }
        }
        return nullptr;
    };
    m_touchActive = !down.isEmpty();
    const MapInteractions allowed = m_view.m_interactions;
    const bool twoFingers =
        allowed.testAnyFlags(MapInteraction::PinchZoom | MapInteraction::PinchMove | MapInteraction::Rotate);

    if (m_mode == Mode::Pinching) {
        const QEventPoint* a = find(m_pinchIds[0]);
        const QEventPoint* b = find(m_pinchIds[1]);
        const bool aDown = a != nullptr && a->state() != QEventPoint::Released;
        const bool bDown = b != nullptr && b->state() != QEventPoint::Released;
        if (aDown && bDown) {
            updatePinch(a->position(), b->position());
            return;
        }
        // A pinch finger was lifted but at least two remain: a new pinch starts from the next
        // pair, and its fresh start values keep the map from jumping.
        if (down.size() >= 2) {
            m_pinchIds[0] = down[0]->id();
            m_pinchIds[1] = down[1]->id();
            startPinch(down[0]->position(), down[1]->position());
            return;
        }
        if (down.size() == 1 && allowed.testFlag(MapInteraction::DragPan)) {
            // One finger left: it carries on panning.
            const QEventPoint* rest = down[0];
            m_touchId = rest->id();
            m_pressLocal = rest->position();
            m_velocity.reset();
            beginPan(rest->position(), rest->position(), timeMs);
            return;
        }
        // A finger that stays down here is ignored; tracking resumes with the next new press.
        m_mode = Mode::Idle;
        m_touchId = -1;
        endGesture();
        return;
    }

    if (down.size() >= 2 && twoFingers) {
        // Two fingers make a pinch, so a tap still waiting is dropped, not delivered.
        m_tapTimer.cancel();
        m_pendingTap.reset();
        m_pinchIds[0] = down[0]->id();
        m_pinchIds[1] = down[1]->id();
        startPinch(down[0]->position(), down[1]->position());
        return;
    }

    for (const QEventPoint& point : event->points()) {
        if (m_touchId == -1 && point.state() == QEventPoint::Pressed) {
            m_touchId = point.id();
            press(point.position(), point.globalPosition(), timeMs);
            continue;
        }
        if (point.id() != m_touchId) {
            continue;
        }
        if (point.state() == QEventPoint::Released) {
            // Freed here so that another finger pressed in this same event can take over.
            m_touchId = -1;
            release(point.position(), point.globalPosition(), timeMs);
        } else if (point.state() == QEventPoint::Updated) {
            move(point.position(), point.globalPosition(), timeMs);
        }
    }
}

}  // namespace kestrix
