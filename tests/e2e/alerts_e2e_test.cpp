// The vehicle's own words on screen: a simulated PX4 vehicle's STATUSTEXT and arming-check
// EVENTs through the real core, the data sources, repositories and state holders into the
// message bell, its panel, the arming badge and the arming-check dialog.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <memory>

#include "event_wait.h"
#include "loopback_rig.h"
#include "native/autopilot_event_ffi_data_source.h"
#include "native/status_text_ffi_data_source.h"
#include "native/sys_health_ffi_data_source.h"
#include "rig_telemetry.h"
#include "telemetry/arming_status_badge.h"
#include "telemetry/arming_status_dialog.h"
#include "telemetry/message_bell_button.h"
#include "telemetry/messages_bloc.h"
#include "telemetry/px4_arming_checks.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/vehicle_health_bloc.h"
#include "telemetry/vehicle_health_repository_impl.h"
#include "telemetry/vehicle_message_repository_impl.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Full ARGB with alpha FF, since it is compared with QColor::rgba(), which includes the alpha.
// This one is for a vehicle that is not ready.
constexpr QRgb kPinkRed = 0xFFFF3860;
// For a vehicle that may arm but has a warning.
constexpr QRgb kAmber = 0xFFFFB300;
// Bit 3, value 8. The same bit is sent first among the errors and then among the warnings, so the
// two summaries differ in severity and not in subject.
constexpr std::uint32_t kGps = 1U << 3;

// Builds the chain in its member initialisers: rig, data sources, repositories, blocs, then the
// window. The order of declaration is the order of construction, so a member may use just those
// above it; on destruction the window and its widgets go before the blocs they show.
class AlertsEndToEnd : public ::testing::Test {
  protected:
    // The three subscriptions are requested before the vehicle is connected, so the blocs are
    // already asked to listen when its first messages come.
    AlertsEndToEnd() {
        telemetry->add(TelemetrySubscriptionRequested{});
        messages->add(MessagesSubscriptionRequested{});
        health->add(VehicleHealthSubscriptionRequested{});
        // The window is the parent of bell and badge and deletes them; the two members are plain
        // pointers for the test's use.
        bell = new MessageBellButton(messages, {}, {}, systemClock(), &window);
        badge = new ArmingStatusBadge(telemetry, health, messages, systemClock(), &window);
        badge->move(0, 40);
        window.resize(700, 600);
        window.show();
        rig.connectAndStartVehicle();
    }

    LoopbackRig rig{sim::Autopilot::px4};
    RigTelemetry vehicles{rig};
    std::shared_ptr<TelemetryBloc> telemetry = vehicles.bloc;
    std::shared_ptr<StatusTextDataSource> texts = std::make_shared<StatusTextFfiDataSource>(rig.session());
    std::shared_ptr<SysHealthDataSource> sysHealth = std::make_shared<SysHealthFfiDataSource>(rig.session());
    std::shared_ptr<AutopilotEventDataSource> events =
        std::make_shared<AutopilotEventFfiDataSource>(rig.session());
    // The repositories get a function that returns the source. It reads the member through this,
    // so the fixture has to outlive them.
    std::shared_ptr<MessagesBloc> messages = std::make_shared<MessagesBloc>(
        std::make_shared<VehicleMessageRepositoryImpl>([this] { return texts; }));
    std::shared_ptr<VehicleHealthBloc> health =
        std::make_shared<VehicleHealthBloc>(std::make_shared<VehicleHealthRepositoryImpl>(
            [this] { return sysHealth; }, [this] { return events; }));
    QWidget window;
    MessageBellButton* bell;
    ArmingStatusBadge* badge;
};

// Sends two rounds from the vehicle. The first has an error text and a blocking GPS check, the
// second turns the same check into a warning and allows arming. Text and events travel separate
// paths and meet in the badge's dialog.
TEST_F(AlertsEndToEnd, StatusTextsReachTheBellAndArmingEventsTheBadgeAndDialog) {
    // The vehicle is selected once its mode and the modes it offers are known.
    ASSERT_TRUE(vehicles.pumpUntil([&] {
        // selected() is null until a vehicle is selected, so it is tested before the mode is read.
        // The dereferences after the wait rely on both parts of this condition.
        const DroneStatus* vehicle = telemetry->state().selected();
        return vehicle && currentCustomMode(*vehicle).has_value();
    }));
    const std::uint32_t mode = *currentCustomMode(*telemetry->state().selected());
    // A precondition of the test: the simulated vehicle's mode must be one the arming checks know.
    // The number is printed if it is not.
    ASSERT_TRUE(px4_arming_checks::report({}, std::nullopt).knownModes.contains(mode)) << mode;

    rig.withVehicle([](sim::Vehicle& vehicle) {
        vehicle.send_status_text(3, "PreArm: Need 3D Fix");
        vehicle.send_arming_summary(kGps, 0, 0);  // may arm in no mode
        return 0;
    });
    // The text and the summary arrive separately, in no order the test relies on, so the wait
    // covers both results.
    ASSERT_TRUE(vehicles.pumpUntil(
        [&] { return bell->hasMessages() && badge->content().text == QStringLiteral("未就緒"); }));
    EXPECT_EQ(badge->content().color.rgba(), kPinkRed);
    QTest::mouseClick(bell, Qt::LeftButton);
    ASSERT_TRUE(bell->isPanelOpen());
    // The title counts one message: the arming summary reached the badge without adding an entry
    // to the list.
    EXPECT_EQ(bell->panel()->title(), QStringLiteral("訊息（1）"));
    const VehicleMessage& first = bell->panel()->list()->messageAt(0);
    // The severity 3 given to send_status_text() arrives as error.
    EXPECT_EQ(first.level, MessageLevel::error);
    EXPECT_EQ(first.text, QStringLiteral("PreArm: Need 3D Fix"));
    EXPECT_EQ(first.systemId, 1);
    EXPECT_TRUE(bell->panel()->list()->askAiRect(0).has_value());
    QTest::mouseClick(bell, Qt::LeftButton);

    rig.withVehicle([](sim::Vehicle& vehicle) {
        // The GPS bit moves from the first mask to the second, and the last mask has its 32 bits
        // set, so the current mode is allowed whichever bit it maps to.
        vehicle.send_arming_summary(0, kGps, 0xFFFFFFFF);  // may arm, with a GPS warning
        return 0;
    });
    ASSERT_TRUE(vehicles.pumpUntil([&] { return badge->content().text == QStringLiteral("可解鎖"); }));
    EXPECT_EQ(badge->content().color.rgba(), kAmber);

    QTest::mouseClick(badge, Qt::LeftButton);
    ASSERT_NE(badge->dialog(), nullptr);
    // A copy, so the checks below do not depend on the dialog staying open.
    const ArmingCheckView view = badge->dialog()->view();
    EXPECT_EQ(view.readiness, ArmingReadiness::readyWithWarnings);
    EXPECT_EQ(view.issues, (std::vector<ArmingIssue>{{QStringLiteral("GPS"), CheckSeverity::warning}}));
    // The second summary changes the verdict but does not take back the earlier text, which is
    // still listed as a reason.
    ASSERT_EQ(view.reasons.size(), 1u);
    EXPECT_EQ(view.reasons[0].text, QStringLiteral("PreArm: Need 3D Fix"));
    badge->dialog()->close();
    pause(20ms);
}

}  // namespace
}  // namespace kestrix::e2e
