/*
 * Draws the alert widgets in chosen states and saves pictures of them. Each test fills fake
 * holders or sets a status, shows the widget, runs the posted events so that updates and layout
 * take effect, and only then grabs the image. The checks are few: each image must exist, and the
 * message panel must open with the right count. How the widgets look is left to the person viewing
 * the pictures.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "../core/event_loop.h"
#include "alert_fakes.h"
#include "core/app_theme.h"
#include "core/fake_clock.h"
#include "telemetry/arming_status_badge.h"
#include "telemetry/arming_status_dialog.h"
#include "telemetry/failsafe_banner.h"
#include "telemetry/message_bell_button.h"
#include "telemetry/px4_arming_checks.h"
#include "../screenshot_support.h"

using namespace kestrix;
using test::DarkTheme;
using test::message;

namespace {

// With KESTRIX_SCREENSHOT_DIR set, pictures are saved there for a person to look at.
void save(const QImage& image, const char* name) {
    EXPECT_FALSE(image.isNull());
    test::saveScreenshot(image, name);
}

// A strip of the page colour, like the app bar.
QWidget* page(QWidget* parent = nullptr) {
    // A child widget does not paint its own background by default, so the palette colour would not
    // show without autoFillBackground. With no parent given, the caller must delete the widget.
    auto* widget = new QWidget(parent);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(AppTheme::kPageBackground));
    widget->setPalette(palette);
    return widget;
}

// Newest first, with ages of 0, 12, 40, 65, 80 and 111 seconds before `now`. The ids do not follow
// that order: 5 is the oldest. Systems 2 and 3 appear beside the default 1, and the long sentence
// and the unbroken log path test wrapping.
std::vector<VehicleMessage> sampleMessages(const QDateTime& now) {
    return {
        message(4, MessageLevel::error, QStringLiteral("PreArm: Need 3D Fix"), now),
        message(3, MessageLevel::warning, QStringLiteral("Low battery: 19% remaining, land soon"),
                now.addSecs(-12), 2),
        message(2, MessageLevel::info, QStringLiteral("Takeoff detected"), now.addSecs(-40)),
        message(1, MessageLevel::error,
                QStringLiteral(
                    "Preflight Fail: Accel inconsistent, recalibrate the accelerometers before flight"),
                now.addSecs(-65), 3),
        message(0, MessageLevel::info, QStringLiteral("[cal] calibration done: mag"), now.addSecs(-80)),
        message(5, MessageLevel::info,
                QStringLiteral("log: /fs/microsd/log/2026-01-05/07_08_09_a1b2c3d4e5f60718293a4b5c6d7e8f90.ulg"),
                now.addSecs(-111)),
    };
}

TEST(AlertScreenshots, BellAndPanel) {
    DarkTheme theme;
    // A fixed wall time, so the times and ages shown do not change from run to run.
    FakeClock clock(Clock::WallTime(std::chrono::seconds(1767596889)));
    auto messages = std::make_shared<test::FakeMessagesHolder>();

    // Owns the bar, the bell and the labels through Qt's parent chain, so the delete at the end
    // frees them all.
    QWidget* window = page();
    window->resize(640, 640);
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* bar = page(window);
    bar->setProperty("appBar", true);
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->addWidget(new QLabel(QStringLiteral("即時飛行監控")));
    row->addStretch(1);
    auto* bell = new MessageBellButton(messages, {}, {}, clock);
    row->addWidget(bell);
    row->addSpacing(60);
    column->addWidget(bar);
    column->addStretch(1);
    window->show();
    runPostedEvents();
    save(bar->grab().toImage(), "bell_empty.png");

    // Message times come from the same clock the bell was given, so their ages fit its idea of
    // now.
    messages->push(sampleMessages(localTimeOf(clock.wallNow())));
    runPostedEvents();
    save(bar->grab().toImage(), "bell_messages.png");

    QTest::mouseClick(bell, Qt::LeftButton);
    runPostedEvents();
    // An assertion that stops the test, because the next line uses the panel.
    ASSERT_TRUE(bell->isPanelOpen());
    // The title counts the messages: sampleMessages returns six.
    EXPECT_EQ(bell->panel()->title(), QStringLiteral("訊息（6）"));
    save(window->grab().toImage(), "message_panel.png");

    // Empties the list while the panel is open, to show its empty state. The whole window is
    // grabbed, since the panel reaches beyond the bar.
    messages->push({});
    runPostedEvents();
    save(window->grab().toImage(), "message_panel_empty.png");
    delete window;
}

TEST(AlertScreenshots, BadgeInEveryState) {
    DarkTheme theme;
    FakeClock clock;
    QWidget* strip = page();
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    strip->setFixedHeight(84);

    // Each badge gets a health holder of its own, so the same vehicle, system 1, can appear with
    // different health side by side. Without `health` the holder keeps its default state and knows
    // no vehicle.
    auto addBadge = [&](std::optional<DroneStatus> status, std::optional<VehicleHealth> health) {
        auto healthHolder = std::make_shared<test::FakeHealthHolder>();
        if (health) {
            VehicleHealthState state;
            state.vehicles = state.vehicles.with(health->systemId, *health);
            healthHolder->push(state);
        }
        // No telemetry holder is passed, so the status is set by hand on the next line.
        auto* badge = new ArmingStatusBadge(nullptr, healthHolder, nullptr, clock, strip);
        badge->setStatus(std::move(status));
        row->addWidget(badge);
    };
    const DroneStatus vehicle = test::px4Vehicle();
    DroneStatus armed = vehicle;
    armed.armed = true;
    VehicleHealth health;
    health.systemId = 1;
    health.prearmPassed = true;
    VehicleHealth canArmClear = health;
    // The same bit 3 is used in both reports: here in the first mask with the last one zero, below
    // in the second mask with bit 2 set in the last. Since prearmPassed is true in both, only the
    // report makes the badges differ.
    canArmClear.armingReport = px4_arming_checks::report({1U << 3, 0, 0}, std::nullopt);
    VehicleHealth gpsWarning = health;
    gpsWarning.armingReport = px4_arming_checks::report({0, 1U << 3, 1U << 2}, std::nullopt);

    addBadge(std::nullopt, std::nullopt);
    addBadge(vehicle, std::nullopt);
    addBadge(vehicle, health);
    addBadge(vehicle, gpsWarning);
    addBadge(vehicle, canArmClear);
    addBadge(armed, canArmClear);
    // Must follow the last addBadge, as the width hint grows with each badge.
    strip->resize(strip->sizeHint().width(), 84);
    strip->show();
    runPostedEvents();
    save(strip->grab().toImage(), "arming_badges.png");
    delete strip;
}

TEST(AlertScreenshots, ArmingDialogs) {
    DarkTheme theme;
    FakeClock clock(Clock::WallTime(std::chrono::seconds(1767596889)));
    auto messages = std::make_shared<test::FakeMessagesHolder>();
    // Filled before the dialog is built, so its first picture already has messages.
    messages->push(sampleMessages(localTimeOf(clock.wallNow())));
    auto health = std::make_shared<test::FakeHealthHolder>();
    VehicleHealth report;
    report.systemId = 1;
    report.prearmPassed = false;
    // Two bits in the first mask, one in the second and none in the last, together with a failed
    // prearm flag, give the not-ready dialog several entries to list.
    report.armingReport = px4_arming_checks::report({(1U << 3) | (1U << 28), 1U << 11, 0}, std::nullopt);
    VehicleHealthState state;
    state.vehicles = state.vehicles.with(1, report);
    health->push(state);

    ArmingStatusDialog notReady(test::px4Vehicle(), nullptr, health, messages, clock);
    notReady.show();
    runPostedEvents();
    save(notReady.grab().toImage(), "arming_dialog_not_ready.png");

    // System 7 has no entry in the empty health holder, and there is no messages holder at all, so
    // the dialog must draw itself from the vehicle alone.
    ArmingStatusDialog unknown(test::px4Vehicle(7), nullptr, std::make_shared<test::FakeHealthHolder>(),
                               nullptr, clock);
    unknown.show();
    runPostedEvents();
    save(unknown.grab().toImage(), "arming_dialog_unknown.png");
}

TEST(AlertScreenshots, FailsafeBanner) {
    DarkTheme theme;
    QWidget* area = page();
    area->resize(720, 160);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    auto* banner = new FailsafeBanner(area);
    column->addWidget(banner);
    // Takes up the spare height, so the banner keeps its own height at the top.
    column->addStretch(1);
    DroneStatus one;
    one.systemId = 1;
    one.failsafeFlags = 4 | 8;  // RC loss is left to the strip
    DroneStatus two;
    two.systemId = 2;
    // The flags are 12 for the first vehicle and 19 for this one. Between them each of the five
    // lowest bits is set exactly once.
    two.failsafeFlags = 1 | 2 | 16;
    banner->setVehicles({one, two});
    area->show();
    runPostedEvents();
    save(area->grab().toImage(), "failsafe_banner.png");
    delete area;
}

}  // namespace
