/*
 * Runs a FlightModesView on a config bloc and a hand-fed telemetry table, then reads the result
 * back from its widgets by object name. A test calls start with a PX4 or ArduPilot parameter set,
 * pushes an RC sample or mode name into vehicles, and pumps before checking, since the view's
 * updates may still be queued. Parameters decide which channel is the mode switch and what the
 * slots hold; telemetry decides the highlighted slot and the status texts. Picking a mode travels
 * the other way, into the bloc's pending edits.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "live_telemetry_fixture.h"
#include "screenshot_support.h"
#include "vehicle_config_fixture.h"
#include "vehicle_setup/flight_modes/flight_modes_view.h"
#include "vehicle_setup/radio/icon_notice.h"

namespace kestrix {
namespace {

using test::pump;
using test::saveScreenshot;

// The mode switch is on channel 5. Slot i takes modes[i - 1], so slot 2 starts at 1 and slot 5 at
// 5.
ParameterValues px4Modes() {
    ParameterValues v;
    v.set("RC_MAP_FLTMODE", 5);
    const int modes[] = {0, 1, 2, 3, 5, 8};
    for (int i = 1; i <= 6; ++i) v.set(QStringLiteral("COM_FLTMODE%1").arg(i), modes[i - 1]);
    v.set("RC_MAP_ARM_SW", 6);
    v.set("RC_MAP_KILL_SW", 7);
    v.set("RC_MAP_RETURN_SW", 0);
    for (int n = 1; n <= 8; ++n) v.set(QStringLiteral("RC%1_REV").arg(n), 1);
    return v;
}

ParameterValues arduModes() {
    ParameterValues v;
    v.set("SYSID_THISMAV", 1);
    v.set("FLTMODE_CH", 5);
    const int modes[] = {0, 2, 5, 6, 3, 9};
    for (int i = 1; i <= 6; ++i) v.set(QStringLiteral("FLTMODE%1").arg(i), modes[i - 1]);
    for (int n = 1; n <= 10; ++n) {
        // Channel 7 alone gets a non-zero option, so its row can be told from the others by the 41
        // it shows.
        v.set(QStringLiteral("RC%1_OPTION").arg(n), n == 7 ? 41 : 0);
        v.set(QStringLiteral("RC%1_REVERSED").arg(n), 0);
    }
    v.set("RCMAP_ROLL", 1);
    v.set("RCMAP_PITCH", 2);
    v.set("RCMAP_THROTTLE", 3);
    v.set("RCMAP_YAW", 4);
    return v;
}

class FlightModesViewTest : public test::VehicleConfigFixture {
  protected:
    // Hides the base start, so the call below must be qualified; unqualified it would call itself
    // without end.
    void start(AutopilotKind kind, ParameterValues values) {
        VehicleConfigFixture::start(kind, values);
        view = std::make_unique<FlightModesView>(bloc.get(), vehicles.live());
        view->resize(1240, 860);
        view->show();
        pump();
    }
    QLabel* label(const QString& name) const { return view->findChild<QLabel*>(name); }
    // The label of a mode slot row.
    QLabel* slotLabel(int i) const {
        // Needs i from 1 to 6 with the row already built: the first findChild is dereferenced
        // without a null check.
        return view->findChild<QWidget*>(QStringLiteral("flight-mode-slot-%1").arg(i))->findChild<QLabel*>();
    }
    // Reads the highlight from the row labels' style colour. No yellow row gives nullopt; with
    // several, the highest slot number is returned.
    std::optional<int> highlighted() const {
        std::optional<int> found;
        for (int i = 1; i <= 6; ++i) {
            if (slotLabel(i)->styleSheet().contains(QStringLiteral("#ffe600"))) found = i;
        }
        return found;
    }
    // The mode value goes fifth in the list, matching the channel 5 that both parameter sets name.
    RcSample sticksWithMode(int pwm) { return {1500, 1500, 1000, 1500, pwm, 1000, 1000, 1000}; }

    test::DarkTheme theme;
    test::FakeLiveTelemetry vehicles;
    // Declared last so that it is destroyed first, while the telemetry stream and theme it was
    // built with still exist.
    std::unique_ptr<FlightModesView> view;
};

TEST_F(FlightModesViewTest, MovingTheModeSwitchMovesTheHighlight) {
    start(AutopilotKind::px4, px4Modes());
    vehicles.rc(sticksWithMode(1000));
    pump();
    EXPECT_EQ(highlighted(), 1);
    EXPECT_EQ(label("flight-mode-position")->text(), QStringLiteral("開關位置：Flight Mode 1（CH5 1000 µs）"));
    vehicles.rc(sticksWithMode(1500));
    pump();
    EXPECT_EQ(highlighted(), 4);
    EXPECT_EQ(label("flight-mode-position")->text(), QStringLiteral("開關位置：Flight Mode 4（CH5 1500 µs）"));
    EXPECT_FALSE(view->findChild<IconNotice*>("noSignalNotice"));
    saveScreenshot(view->grab().toImage(), "flight_modes_px4.png");
}

TEST_F(FlightModesViewTest, AVehicleMissingFromTheTableHasNoSignal) {
    start(AutopilotKind::px4, px4Modes());
    // Nothing has been fed yet, so the table holds no entry at all for the vehicle.
    EXPECT_TRUE(view->findChild<IconNotice*>("noSignalNotice"));
    EXPECT_FALSE(highlighted());
    EXPECT_EQ(label("flight-mode-position")->text(), QStringLiteral("CH5 沒有訊號"));
    EXPECT_EQ(label("flight-mode-current")->text(), QStringLiteral("飛控目前模式：—"));
    // A list of missing values is no signal either; a count below the channel gives no value.
    vehicles.rc({std::nullopt, std::nullopt});
    pump();
    EXPECT_TRUE(view->findChild<IconNotice*>("noSignalNotice"));
    // The list does hold 1500 for channel 5, but the count of 4 ends before it. The other channels
    // still count as a signal, so the notice goes away while the position text keeps saying there
    // is none.
    vehicles.rc(sticksWithMode(1500), 1, 4);
    pump();
    EXPECT_FALSE(view->findChild<IconNotice*>("noSignalNotice"));
    EXPECT_EQ(label("flight-mode-position")->text(), QStringLiteral("CH5 沒有訊號"));
}

TEST_F(FlightModesViewTest, ArmedLocksEveryChoiceButTheHighlightFollows) {
    start(AutopilotKind::px4, px4Modes());
    bloc->add(VehicleConfigArmedChanged{true});
    vehicles.rc(sticksWithMode(2000));
    pump();
    EXPECT_TRUE(view->findChild<IconNotice*>());
    // isEnabled is also false when a parent widget is disabled, so this holds wherever in the tree
    // the lock is applied.
    for (auto* combo : view->findChildren<QComboBox*>()) EXPECT_FALSE(combo->isEnabled());
    EXPECT_EQ(highlighted(), 6);
}

TEST_F(FlightModesViewTest, AChoiceIsAPendingEdit) {
    start(AutopilotKind::px4, px4Modes());
    auto* combo = view->findChild<QWidget*>("flight-mode-slot-2")->findChild<QComboBox*>();
    const int index = combo->findText(QStringLiteral("Return"));
    ASSERT_GE(index, 0);
    // Emits the signal a user's pick would send; setCurrentIndex alone would not emit activated.
    combo->activated(index);
    pump();
    EXPECT_EQ(bloc->state().pending.value("COM_FLTMODE2"), 5);
    EXPECT_TRUE(repo->writes.empty());
}

TEST_F(FlightModesViewTest, ThePx4ShortModeNameShowsItsLongFormWithTheReportedOneOnHover) {
    start(AutopilotKind::px4, px4Modes());
    vehicles.mode(QStringLiteral("POSCTL"), AutopilotKind::px4);
    pump();
    EXPECT_EQ(label("flight-mode-current")->text(), QStringLiteral("飛控目前模式：Position"));
    EXPECT_EQ(label("flight-mode-current")->toolTip(), QStringLiteral("飛控回報 POSCTL"));
    EXPECT_FALSE(view->findChild<QWidget*>("switch-option-7"));  // PX4 has no option column
}

TEST_F(FlightModesViewTest, ArduPilotOptionsWaitForTheirNames) {
    start(AutopilotKind::arduPilot, arduModes());
    // Channel 5 at 1800 selects the mode slot and channel 7 at 1900 lights its option row, so one
    // sample covers both highlights.
    vehicles.rc({1500, 1500, 1000, 1500, 1800, 1000, 1900, 1000});
    pump();
    EXPECT_FALSE(view->findChild<QWidget*>("switch-option-5"));  // the mode channel
    ASSERT_TRUE(view->findChild<QWidget*>("switch-option-6"));
    auto* seven = view->findChild<QWidget*>("switch-option-7");
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->findChild<QComboBox*>()->currentText(), QStringLiteral("41"));  // only its own value
    EXPECT_TRUE(seven->findChild<QLabel*>()->styleSheet().contains(QStringLiteral("#ffe600")));  // above 1800
    EXPECT_TRUE(label("optionNamesLoading"));
    EXPECT_EQ(highlighted(), 6);  // 1800 µs is in the top band
    EXPECT_EQ(label("flight-mode-position")->text(), QStringLiteral("開關位置：Flight Mode 6（CH5 1800 µs）"));
    saveScreenshot(view->grab().toImage(), "flight_modes_ardupilot.png");
}

}  // namespace
}  // namespace kestrix
