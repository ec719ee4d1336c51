#pragma once

#include "core/clock.h"
#include "maps/kinetic_fling.h"
#include "maps/map_camera.h"
#include "mission/geo_coordinate.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <optional>

class QTouchEvent;

namespace kestrix {

class MapMarker;
class MapView;

// Turns the pointer input of a map view into camera moves, taps, long presses and marker
// taps and drags. One pointer at a time, except two fingers for pinch and turn. Its timers
// (long press, double tap, glide and zoom animation frames) run on the given clock.
class MapPointerHandler : public QObject {
public:
    // Moves shorter than this are still a tap.
    static constexpr double kSlop = 8.0;
    // A second tap this close to the first makes a double tap.
    static constexpr double kDoubleTapSlop = 40.0;
    // Two fingers must turn this far before the map starts turning, so a pinch does not.
    static constexpr double kRotationThreshold = 20.0;
    // Zoom steps per wheel notch, and pixels of a double-tap drag per zoom step.
    static constexpr double kWheelZoomPerNotch = 0.5;
    static constexpr double kDragZoomPixels = 150.0;
    static constexpr int kDoubleTapZoomMs = 250;
    // One animation frame of the glide and the double-tap zoom.
    static constexpr Clock::Duration kFrame{16};

    MapPointerHandler(MapView& view, Clock& clock);

    void press(const QPointF& local, const QPointF& global, qint64 timeMs);
    void move(const QPointF& local, const QPointF& global, qint64 timeMs);
    void release(const QPointF& local, const QPointF& global, qint64 timeMs);
    void cancel();
    void hover(const QPointF& local);
    void wheel(const QPointF& local, double notches);
    void touch(QTouchEvent* event);

    bool isTracking() const { return m_mode != Mode::Idle; }
    bool isTouchActive() const { return m_touchActive; }
    bool isGestureActive() const { return m_gestureActive; }
    // Stops a glide or a zoom animation (ending its gesture).
    void stopAnimations();

private:
    enum class Mode {
        Idle,
        Pressed,  // pressed on the map, not moved past the slop
        Moved,    // moved past the slop with nothing to do (gesture switched off)
        Panning,
        MarkerPressed,
        MarkerDragging,
        SecondTapPressed,  // second press of a double tap
        SecondTapZooming,
        Pinching,
    };

    struct PendingTap {
        GeoCoordinate coordinate;
        QPointF local;
        QPointF global;
    };

    void beginGesture();
    void endGesture();
    void apply(const MapCamera& camera);
    void beginPan(const QPointF& anchor, const QPointF& local, qint64 timeMs);
    void startMarkerDrag(const QPointF& local, const QPointF& global);
    void startFling(const QPointF& velocity);
    void flingStep();
    void startDoubleTapZoom(const QPointF& local);
    void zoomStep();
    bool isZooming() const { return m_zoomTimer.isActive(); }
    void onLongPress();
    void flushPendingTap();
    void emitTap(const PendingTap& tap);
    void updateCursor(const QPointF& local);
    void startPinch(const QPointF& a, const QPointF& b);
    void updatePinch(const QPointF& a, const QPointF& b);

    MapView& m_view;
    Clock& m_clock;
    Mode m_mode = Mode::Idle;
    bool m_gestureActive = false;

    QPointF m_pressLocal;
    QPointF m_pressGlobal;
    bool m_longPressFired = false;
    TimerHandle m_longPressTimer;
    TimerHandle m_tapTimer;
    std::optional<PendingTap> m_pendingTap;

    QPointer<MapMarker> m_marker;
    QPointF m_grab;  // from the pointer to the dragged marker's anchor
    GeoCoordinate m_dragCoordinate;

    GeoCoordinate m_anchor;  // the coordinate held under the pointer or fingers
    double m_startZoom = 0.0;
    VelocityTracker m_velocity;

    TimerHandle m_flingTimer;
    Clock::TimePoint m_flingStart;
    std::optional<KineticFling> m_fling;
    GeoCoordinate m_flingCenter;

    TimerHandle m_zoomTimer;
    Clock::TimePoint m_zoomStart;
    QPointF m_zoomFocus;
    double m_zoomTarget = 0.0;

    bool m_touchActive = false;
    int m_touchId = -1;
    int m_pinchIds[2] = {-1, -1};
    double m_pinchDistance = 1.0;
    double m_pinchAngle = 0.0;
    double m_pinchRotation = 0.0;
    bool m_rotating = false;
    QPointF m_pinchMiddle;
};

}  // namespace kestrix
