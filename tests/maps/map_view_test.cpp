/*
 * Sends mouse, wheel and touch events to a real MapView and checks the camera, the signals and the
 * painted pixels. Two times run side by side: the stamps on the mouse events, which give the speed
 * of a drag, and a FakeClock that drives the delays and animations. Most position checks take the
 * coordinate under a pixel before the gesture and ask where that coordinate is on the screen
 * afterwards. MapViewMarkerTest adds a marker layer to the same set-up.
 */
#include "core/fake_clock.h"
#include "maps/map_view.h"
#include "maps/marker_layer.h"
#include "maps/polyline_layer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>

namespace kestrix {
namespace {

using namespace std::chrono_literals;

constexpr GeoCoordinate kTaipei{25.03398, 121.56446};

// Distance in pixels. The checks allow 1e-6, which covers the rounding of projecting to a
// coordinate and back.
double distance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Sends pointer input with time stamps under the test's control.
class MapViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.resize(400, 300);
        // Zoom 16 lies well inside these limits, so a test reaches one only when it means to.
        view.setZoomLimits(3, 21);
        view.setCamera(MapCamera{kTaipei, 16.0, 0.0});
        // Taps at once and no long press unless a test asks for them.
        view.setPointerTimings(0, 60000);
        view.show();
    }

    void mouse(QEvent::Type type, const QPointF& pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               qint64 afterMs) {
        // The stamp only moves forward, by the pause the caller asks for. sendEvent() delivers at
        // once, so the effects can be checked as soon as the helper returns.
        time += static_cast<ulong>(afterMs);
        QMouseEvent event(type, pos, view.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(&view, &event);
    }
    void press(const QPointF& pos, qint64 afterMs = 10) {
        mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, afterMs);
    }
    // A move changes no button, so `button` is NoButton while `buttons` still shows the left one
    // held. For a release it is the other way round: the left button changed and none is held any
    // more.
    void moveTo(const QPointF& pos, qint64 afterMs = 10) {
        mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton, afterMs);
    }
    void release(const QPointF& pos, qint64 afterMs = 10) {
        mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, afterMs);
    }
    // Moves in equal steps, `stepMs` apart.
    void dragTo(const QPointF& from, const QPointF& to, int steps, qint64 stepMs) {
        // Starts at 1 because the press already happened at `from`, and the last step lands
        // exactly on `to`. From x = 100 to 300 in 10 steps each move covers 20 pixels.
        for (int i = 1; i <= steps; ++i) {
            moveTo(from + (to - from) * (static_cast<double>(i) / steps), stepMs);
        }
    }
    // Qt counts wheel turns in eighths of a degree, so 120 is one notch of 15° on a common mouse.
    void wheel(const QPointF& pos, int delta) {
        QWheelEvent event(pos, view.mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &event);
    }

    // Must stay above `view`, which is built with it: members are initialised in this order and
    // destroyed in reverse.
    FakeClock clock;
    MapView view{clock};
    // Independent of `clock`: mouse() advances only this one and clock.advance() only the other. A
    // test that needs both a pause between events and a timer to run has to move each.
    ulong time = 100000;
};

TEST_F(MapViewTest, DragPansSoThatThePressedPointStaysUnderThePointer) {
    QSignalSpy started(&view, &MapView::gestureStarted);
    QSignalSpy ended(&view, &MapView::gestureEnded);
    QSignalSpy changed(&view, &MapView::cameraChanged);
    QSignalSpy tapped(&view, &MapView::tapped);
    const QPointF from(100, 100);
    const GeoCoordinate pressed = view.toCoordinate(from);

    press(from);
    dragTo(from, QPointF(250, 180), 10, 20);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(ended.count(), 0);
    // The drag has no dead zone left in it: although the pan starts only after some pixels, the
    // pressed point catches up with the pointer.
    EXPECT_LT(distance(view.toScreen(pressed), QPointF(250, 180)), 1e-6);
    release(QPointF(250, 180), 200);  // rested before letting go: no glide

    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(tapped.count(), 0);
    ASSERT_FALSE(changed.isEmpty());
    // The second argument tells a camera change made by the user from one made by code; for the
    // latter it is false.
    EXPECT_TRUE(changed.last().at(1).toBool());
    EXPECT_LT(distance(view.toScreen(pressed), QPointF(250, 180)), 1e-6);
}

TEST_F(MapViewTest, ReleaseWithinEightPixelsIsATapWithItsCoordinate) {
    struct Case {
        double moved;
        bool tap;
    };
    // The limit is exclusive: 7 pixels still count as a tap, 8 are a drag.
    for (const Case& c : {Case{0.0, true}, Case{7.0, true}, Case{8.0, false}}) {
        view.setCamera(MapCamera{kTaipei, 16.0, 0.0});
        QSignalSpy tapped(&view, &MapView::tapped);
        QSignalSpy started(&view, &MapView::gestureStarted);
        const QPointF at(120, 90);
        const GeoCoordinate expected = view.toCoordinate(at);
        press(at);
        moveTo(at + QPointF(0, c.moved));
        release(at + QPointF(0, c.moved), 300);
        ASSERT_EQ(tapped.count(), c.tap ? 1 : 0) << "moved " << c.moved;
        EXPECT_EQ(started.count(), c.tap ? 0 : 1) << "moved " << c.moved;
        if (c.tap) {
            const auto coordinate = tapped.first().at(0).value<GeoCoordinate>();
            EXPECT_NEAR(coordinate.latitude, expected.latitude, 1e-12);
            EXPECT_NEAR(coordinate.longitude, expected.longitude, 1e-12);
            // The tap is reported where the button went down, even if the pointer moved up to 7
            // pixels before the release.
            EXPECT_EQ(tapped.first().at(1).toPointF(), at);
            EXPECT_EQ(tapped.first().at(2).toPointF(), view.mapToGlobal(at));
        }
    }
}

TEST_F(MapViewTest, OtherButtonsStartNothing) {
    QSignalSpy changed(&view, &MapView::cameraChanged);
    QSignalSpy tapped(&view, &MapView::tapped);
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton, 10);
    mouse(QEvent::MouseMove, {200, 200}, Qt::NoButton, Qt::RightButton, 10);
    mouse(QEvent::MouseButtonRelease, {200, 200}, Qt::RightButton, Qt::NoButton, 10);
    // Left pressed while right is held.
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton, 10);
    // Now the left button itself goes down, but with the right one still held, and that must not
    // start a drag or a tap either.
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton | Qt::RightButton, 10);
    mouse(QEvent::MouseMove, {200, 200}, Qt::NoButton, Qt::LeftButton | Qt::RightButton, 10);
    mouse(QEvent::MouseButtonRelease, {200, 200}, Qt::LeftButton, Qt::RightButton, 10);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(tapped.count(), 0);
}

TEST_F(MapViewTest, DoubleClickZoomsInOneStepAboutThePointAndIsNoTap) {
    // With a wait of 100 ms a single tap is held back that long, which is what makes room for a
    // second click.
    view.setPointerTimings(100, 60000);
    QSignalSpy tapped(&view, &MapView::tapped);
    QSignalSpy ended(&view, &MapView::gestureEnded);
    const QPointF at(300, 80);
    // The second click is slightly off the first, as with a real hand. The zoom keeps the point of
    // the second one in place.
    const QPointF second = at + QPointF(3, 2);
    const GeoCoordinate under = view.toCoordinate(second);
    press(at);
    release(at, 30);
    // An ordinary press is sent, not Qt's double-click event, so the view has to recognise the
    // pair by itself.
    press(second, 30);
    release(second, 30);
    clock.advance(200ms);
    EXPECT_EQ(ended.count(), 0) << "the zoom takes 250 ms";
    // After 200 of 250 ms a linear zoom would have reached 16.8.
    EXPECT_GT(view.camera().zoom, 16.9);  // eased out: nearly there
    clock.advance(100ms);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_DOUBLE_EQ(view.camera().zoom, 17.0);
    EXPECT_LT(distance(view.toScreen(under), second), 1e-6);
    // By now 450 ms have passed, far beyond the wait of 100, so a tap held back by mistake would
    // have been reported.
    clock.advance(150ms);
    EXPECT_EQ(tapped.count(), 0);

    // A single click is reported once the double-click time has passed.
    press(at, 1000);
    release(at, 30);
    // The wait ends at exactly 100 ms: nothing after 99, the tap with the one that follows.
    clock.advance(99ms);
    EXPECT_EQ(tapped.count(), 0);
    clock.advance(1ms);
    EXPECT_EQ(tapped.count(), 1);
}

TEST_F(MapViewTest, WheelZoomsAboutTheCursorWithinTheLimits) {
    QSignalSpy started(&view, &MapView::gestureStarted);
    QSignalSpy ended(&view, &MapView::gestureEnded);
    const QPointF at(50, 250);
    const GeoCoordinate under = view.toCoordinate(at);
    wheel(at, 120);
    // One notch is half a zoom level, so the two notches back further down take 16.5 to 15.5.
    EXPECT_DOUBLE_EQ(view.camera().zoom, 16.5);
    EXPECT_LT(distance(view.toScreen(under), at), 1e-6);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(ended.count(), 1);
    wheel(at, -240);
    EXPECT_DOUBLE_EQ(view.camera().zoom, 15.5);

    // Set before the spy is created, so this change is not counted. At the limit a further notch
    // changes nothing and must send no signal.
    view.setZoom(21.0);
    QSignalSpy changed(&view, &MapView::cameraChanged);
    wheel(at, 120);
    EXPECT_DOUBLE_EQ(view.camera().zoom, 21.0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(MapViewTest, ProgrammaticMovesHoldTheLimitsAndAreNoGesture) {
    QSignalSpy changed(&view, &MapView::cameraChanged);
    // 16 + 10 = 26 is held at 21, and the 1 asked for next is raised to 3.
    view.zoomBy(10.0);
    EXPECT_DOUBLE_EQ(view.camera().zoom, 21.0);
    view.setZoom(1.0);
    EXPECT_DOUBLE_EQ(view.camera().zoom, 3.0);
    EXPECT_EQ(view.camera().center, kTaipei);
    // Longitudes wrap round: 190 - 360 = -170. Rotations are brought into the circle in the same
    // way, -90 + 360 = 270.
    view.setCenter({10.0, 190.0});
    EXPECT_NEAR(view.camera().center.longitude, -170.0, 1e-9);
    view.setRotation(-90.0);
    EXPECT_DOUBLE_EQ(view.camera().rotation, 270.0);
    // One signal for each of the four calls, the two limited ones included.
    ASSERT_EQ(changed.count(), 4);
    for (const QList<QVariant>& args : changed) {
        EXPECT_FALSE(args.at(1).toBool());
    }
}

TEST_F(MapViewTest, LongPressReportsItsCoordinateAndIsNoTap) {
    view.setPointerTimings(0, 20);
    QSignalSpy longPressed(&view, &MapView::longPressed);
    QSignalSpy tapped(&view, &MapView::tapped);
    // The middle of the 400 by 300 view, where the camera's centre lies, so the expected
    // coordinate is kTaipei itself.
    const QPointF at(200, 150);
    press(at);
    clock.advance(19ms);
    EXPECT_EQ(longPressed.count(), 0);
    clock.advance(1ms);
    ASSERT_EQ(longPressed.count(), 1);
    // The long press has used up the gesture; letting go without having moved would otherwise
    // count as a tap.
    release(at, 500);
    EXPECT_EQ(tapped.count(), 0);
    const auto coordinate = longPressed.first().at(0).value<GeoCoordinate>();
    EXPECT_NEAR(coordinate.latitude, kTaipei.latitude, 1e-9);
    EXPECT_NEAR(coordinate.longitude, kTaipei.longitude, 1e-9);
}

TEST_F(MapViewTest, FastReleaseGlidesOnUntilTheNextPress) {
    QSignalSpy ended(&view, &MapView::gestureEnded);
    press({100, 150});
    dragTo({100, 150}, {300, 150}, 10, 10);  // 2000 pixels per second
    // Only 5 ms after the last move, so the pointer still counts as moving and the map glides on.
    release({300, 150}, 5);
    const GeoCoordinate atRelease = view.camera().center;
    // The glide belongs to the gesture, so its end is reported when the glide stops and not at the
    // release.
    EXPECT_EQ(ended.count(), 0);
    clock.advance(80ms);
    EXPECT_LT(view.camera().center.longitude, atRelease.longitude);  // still moving west
    EXPECT_EQ(ended.count(), 0);

    // A press catches the gliding map: it ends the old gesture at once, and the centre must then
    // stay exactly where it is.
    press({200, 150});
    EXPECT_EQ(ended.count(), 1);
    const GeoCoordinate stopped = view.camera().center;
    clock.advance(50ms);
    EXPECT_EQ(view.camera().center, stopped);
    release({200, 150});
}

TEST_F(MapViewTest, ReadyOnceItHasASize) {
    // The fixture's view has been shown already, so a new one is needed to see the signal.
    MapView fresh;
    QSignalSpy ready(&fresh, &MapView::ready);
    EXPECT_FALSE(fresh.isReady());
    fresh.resize(100, 100);
    fresh.show();
    EXPECT_TRUE(fresh.isReady());
    // A later change of size must not report readiness a second time.
    fresh.resize(200, 100);
    EXPECT_EQ(ready.count(), 1);
}

TEST_F(MapViewTest, TwoFingersPinchAboutTheirMiddleAndTurnPastAThreshold) {
    QPointingDevice* device = QTest::createTouchDevice();
    QSignalSpy started(&view, &MapView::gestureStarted);
    QSignalSpy ended(&view, &MapView::gestureEnded);
    const GeoCoordinate middle = view.toCoordinate(QPointF(200, 150));

    // The sequence returned by touchEvent() sends its event when it is destroyed, at the end of
    // the statement, so both fingers on a line arrive together.
    QTest::touchEvent(&view, device).press(0, QPoint(150, 150)).press(1, QPoint(250, 150));
    // The fingers go from 100 to 200 pixels apart. Twice the distance is log2(2) = 1 zoom level,
    // from 16 to 17.
    QTest::touchEvent(&view, device).move(0, QPoint(100, 150)).move(1, QPoint(300, 150));
    EXPECT_NEAR(view.camera().zoom, 17.0, 1e-9);
    EXPECT_LT(distance(view.toScreen(middle), QPointF(200, 150)), 1e-6);
    EXPECT_DOUBLE_EQ(view.camera().rotation, 0.0);

    // A small turn does not turn the map; past 20° it starts turning from there.
    auto at = [](double degrees) {
        // Both fingers stay on a circle of radius 100 about (200, 150), so only their angle
        // changes and not their distance. For a positive angle the left finger rises and the right
        // one sinks, which is a clockwise turn on the screen.
        const double r = degrees * M_PI / 180.0;
        return std::pair{QPoint(static_cast<int>(std::lround(200 - 100 * std::cos(r))),
                                static_cast<int>(std::lround(150 - 100 * std::sin(r)))),
                         QPoint(static_cast<int>(std::lround(200 + 100 * std::cos(r))),
                                static_cast<int>(std::lround(150 + 100 * std::sin(r))))};
    };
    auto [a15, b15] = at(15);
    QTest::touchEvent(&view, device).move(0, a15).move(1, b15);
    EXPECT_DOUBLE_EQ(view.camera().rotation, 0.0);
    auto [a25, b25] = at(25);
    QTest::touchEvent(&view, device).move(0, a25).move(1, b25);
    auto [a55, b55] = at(55);
    QTest::touchEvent(&view, device).move(0, a55).move(1, b55);
    // 55 - 25 = 30: the degrees up to the step that passed the threshold are not made up, so the
    // map does not jump. The tolerance covers the fingers being rounded to whole pixels.
    EXPECT_NEAR(view.camera().rotation, 30.0, 1.0);  // clockwise, as the fingers turned

    QTest::touchEvent(&view, device).release(0, a55).release(1, b55);
    // Pinching and turning belong to one gesture, which starts once and ends once.
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(ended.count(), 1);
}

// A square marker of a flat colour.
MapMarker* squareMarker(const GeoCoordinate& at, const QColor& color) {
    auto* marker = new MapMarker(at, QSizeF(20, 20));
    marker->setPainter(
        [color](QPainter& painter, const QRectF& box, const MapViewport&) { painter.fillRect(box, color); });
    return marker;
}

class MapViewMarkerTest : public MapViewTest {
  protected:
    void SetUp() override {
        // Must come first: `spot` is worked out from the size and camera that the base sets up.
        MapViewTest::SetUp();
        view.addLayer(&layer);
        spot = view.toCoordinate(QPointF(280, 200));
    }

    // As a member of the derived class the layer is destroyed before the base's `view`.
    MarkerLayer layer;
    GeoCoordinate spot;
};

TEST_F(MapViewMarkerTest, MarkersStayOnTheirCoordinateWhileThePanMoves) {
    layer.addMarker(squareMarker(spot, Qt::magenta));
    auto* pin = new QWidget;
    pin->resize(10, 30);
    auto* widgetMarker = new MapMarker;
    widgetMarker->setWidget(pin);
    widgetMarker->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    const GeoCoordinate pinSpot = view.toCoordinate(QPointF(100, 100));
    widgetMarker->setCoordinate(pinSpot);
    layer.addMarker(widgetMarker);
    // Adding the marker makes the widget a child of the view, which is why its geometry can be
    // compared with view pixels below.
    EXPECT_EQ(pin->parentWidget(), &view);

    press({150, 150});
    for (const QPointF& to : {QPointF(120, 170), QPointF(60, 110), QPointF(10, 20)}) {
        moveTo(to);
        const QPointF square = view.toScreen(spot);
        const QImage image = view.grab().toImage();
        EXPECT_EQ(image.pixelColor(square.toPoint()), QColor(Qt::magenta));
        const QPointF tip = view.toScreen(pinSpot);
        // The tip is at the middle of the bottom edge, so the left corner is half the width of 10
        // further left. The added 1 turns QRect's last inner row into the edge.
        EXPECT_EQ(pin->geometry().bottomLeft() + QPoint(0, 1), QPointF(tip - QPointF(5, 0)).toPoint());
    }
    release({10, 20}, 300);
    // The square moved with the map: 140 left, 130 up from where it was.
    EXPECT_LT(distance(view.toScreen(spot), QPointF(140, 70)), 1e-6);
}

TEST_F(MapViewMarkerTest, LookIsPaintedAgainOnUpdateAndWhenTheMapTurns) {
    // Shared with the painter, so the colour can change without the marker knowing. This is how
    // the test tells a kept picture from a new one.
    auto color = std::make_shared<QColor>(Qt::magenta);
    auto* marker = new MapMarker(spot, QSizeF(20, 20));
    marker->setPainter(
        [color](QPainter& painter, const QRectF& box, const MapViewport&) { painter.fillRect(box, *color); });
    layer.addMarker(marker);
    auto pixelAtMarker = [&] { return view.grab().toImage().pixelColor(view.toScreen(spot).toPoint()); };
    EXPECT_EQ(pixelAtMarker(), QColor(Qt::magenta));
    *color = Qt::cyan;
    EXPECT_EQ(pixelAtMarker(), QColor(Qt::magenta));  // kept until told
    marker->update();
    // Layer changes are drawn with the next map frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pixelAtMarker() == QColor(Qt::cyan); }, 1000));
    *color = Qt::yellow;
    // The painter gets the viewport and may draw by its rotation, so a turn has to paint the look
    // again even without update().
    view.setRotation(30.0);
    EXPECT_EQ(pixelAtMarker(), QColor(Qt::yellow));
    // Moving it needs no new look.
    marker->setCoordinate(view.toCoordinate(QPointF(100, 100)));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view.grab().toImage().pixelColor(100, 100) == QColor(Qt::yellow); }, 1000));
}

// The screen is repainted only where the map changed: a moved marker leaves its old place and
// shows at its new one, and a track that grew shows its new segment.
TEST_F(MapViewMarkerTest, ScreenShowsAMovedMarkerAndAGrownTrack) {
    PolylineLayer tracks;
    // Index 0 puts the tracks below the marker layer that SetUp() has already added.
    view.insertLayer(0, &tracks);
    MapPolyline track;
    track.points = {view.toCoordinate(QPointF(40, 250)), view.toCoordinate(QPointF(200, 250))};
    track.color = Qt::red;
    track.width = 6.0;
    tracks.setPolylines({track});
    layer.addMarker(squareMarker(spot, Qt::magenta));
    // The test reads real screen pixels, which exist only once the window is shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Takes what is on the screen. view.grab() would render the widget afresh and so hide a region
    // that was never repainted.
    auto screen = [&] { return view.screen()->grabWindow(view.winId()).toImage(); };
    // Repaints arrive some time after the change, so a new picture is taken until all the pixels
    // match or a second has passed.
    auto shows = [&](std::initializer_list<std::pair<QPoint, QColor>> pixels) {
        return QTest::qWaitFor(
            [&] {
                const QImage image = screen();
                return std::all_of(pixels.begin(), pixels.end(),
                                   [&](const auto& pixel) { return image.pixelColor(pixel.first) == pixel.second; });
            },
            1000);
    };
    const QColor background = view.backgroundColor();
    // The track ends at x = 200, so x = 300 still shows the background; after the track grows to
    // 360 the same pixel must be red.
    EXPECT_TRUE(shows({{{280, 200}, Qt::magenta}, {{120, 250}, Qt::red}, {{300, 250}, background}}));

    layer.markers().first()->setCoordinate(view.toCoordinate(QPointF(100, 100)));
    track.points.push_back(view.toCoordinate(QPointF(360, 250)));
    tracks.setPolylines({track});
    EXPECT_TRUE(shows({{{100, 100}, Qt::magenta},
                       {{280, 200}, background},
                       {{120, 250}, Qt::red},
                       {{300, 250}, Qt::red}}));
}

TEST_F(MapViewMarkerTest, InteractiveMarkerTakesTheTapAndTheMapDoesNot) {
    MapMarker* marker = squareMarker(spot, Qt::magenta);
    marker->setInteractive(true);
    layer.addMarker(marker);
    QSignalSpy markerTapped(marker, &MapMarker::tapped);
    QSignalSpy mapTapped(&view, &MapView::tapped);
    // Five right of and three below the centre, within the square's half width of 10.
    press({285, 203});
    release({285, 203});
    ASSERT_EQ(markerTapped.count(), 1);
    EXPECT_EQ(markerTapped.first().at(0).toPointF(), view.mapToGlobal(QPointF(285, 203)));
    EXPECT_EQ(mapTapped.count(), 0);

    // A marker that is not interactive lets the tap through.
    marker->setInteractive(false);
    press({285, 203});
    release({285, 203});
    EXPECT_EQ(markerTapped.count(), 1);
    EXPECT_EQ(mapTapped.count(), 1);
}

TEST_F(MapViewMarkerTest, DragReportsTheCoordinateKeepingTheGrabOffset) {
    MapMarker* marker = squareMarker(spot, Qt::magenta);
    marker->setDraggable(true);
    layer.addMarker(marker);
    QSignalSpy started(marker, &MapMarker::dragStarted);
    QSignalSpy moved(marker, &MapMarker::dragMoved);
    QSignalSpy ended(marker, &MapMarker::dragEnded);
    QSignalSpy tapped(marker, &MapMarker::tapped);
    QSignalSpy mapTapped(&view, &MapView::tapped);
    QSignalSpy cameraChanged(&view, &MapView::cameraChanged);

    const QPointF grab(287, 195);  // 7 right of and 5 above the anchor
    press(grab);
    // One pixel short of the 8 that start a drag, the same limit as for a tap on the map.
    moveTo(grab + QPointF(7, 0));
    EXPECT_EQ(started.count(), 0);
    moveTo(grab + QPointF(8, 0));
    ASSERT_EQ(started.count(), 1);
    // The start is reported with the marker's own coordinate and the place of the press, not the
    // place where the limit was passed.
    EXPECT_EQ(started.first().at(0).value<GeoCoordinate>(), spot);
    EXPECT_EQ(started.first().at(1).toPointF(), view.mapToGlobal(grab));
    EXPECT_TRUE(marker->isDragging());
    ASSERT_EQ(moved.count(), 1);
    auto expectAt = [&](int index, const QPointF& screen) {
        const auto coordinate = moved.at(index).at(0).value<GeoCoordinate>();
        EXPECT_LT(distance(view.toScreen(coordinate), screen), 1e-6);
    };
    // The grab offset of (7, -5) is taken off the pointer: (295, 195) gives (288, 200), and below
    // (237, 235) gives (230, 240). Without this the marker would jump under the pointer at the
    // start.
    expectAt(0, QPointF(288, 200));
    moveTo(grab + QPointF(-50, 40));
    expectAt(1, QPointF(230, 240));
    EXPECT_EQ(moved.at(1).at(1).toPointF(), view.mapToGlobal(grab + QPointF(-50, 40)));
    release(grab + QPointF(-50, 40));

    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.first().at(0).value<GeoCoordinate>(), moved.last().at(0).value<GeoCoordinate>());
    EXPECT_FALSE(marker->isDragging());
    EXPECT_EQ(tapped.count(), 0);
    EXPECT_EQ(mapTapped.count(), 0);
    // The drag belongs to the marker, so the map below must not pan along.
    EXPECT_EQ(cameraChanged.count(), 0);
    EXPECT_EQ(marker->coordinate(), spot);  // its owner moves it
}

TEST_F(MapViewMarkerTest, DragFromATappableMarkerPansTheMap) {
    MapMarker* marker = squareMarker(spot, Qt::magenta);
    // Interactive but not draggable: the marker claims taps only, and once the pointer moves far
    // enough the drag passes to the map.
    marker->setInteractive(true);
    layer.addMarker(marker);
    QSignalSpy tapped(marker, &MapMarker::tapped);
    press({280, 200});
    dragTo({280, 200}, {200, 200}, 4, 20);
    release({200, 200}, 300);
    EXPECT_EQ(tapped.count(), 0);
    EXPECT_LT(distance(view.toScreen(spot), QPointF(200, 200)), 1e-6);
}

TEST_F(MapViewMarkerTest, DraggingWithPanSwitchedOffLeavesTheMapStill) {
    // Takes away this one interaction and leaves the rest on, as the wheel at the end shows.
    view.setInteractions(kAllMapInteractions & ~MapInteractions(MapInteraction::DragPan));
    QSignalSpy changed(&view, &MapView::cameraChanged);
    QSignalSpy tapped(&view, &MapView::tapped);
    press({100, 100});
    dragTo({100, 100}, {200, 200}, 5, 20);
    release({200, 200});
    EXPECT_EQ(changed.count(), 0);
    // With panning off the movement has no effect, but it still went too far to count as a tap.
    EXPECT_EQ(tapped.count(), 0);
    wheel({100, 100}, 120);
    EXPECT_EQ(changed.count(), 1);
}

}  // namespace
}  // namespace kestrix
