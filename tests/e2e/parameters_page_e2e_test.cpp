// The parameters section of the setup page over the real core against a simulated ArduPilot: the
// whole list arrives, two parameters are edited in the edit dialog, applied with setup's slide,
// and the vehicle keeps the new values.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include "../parameters/fake_parameters_page.h"
#include "core/slide_to_confirm.h"
#include "event_wait.h"
#include "mission_param_rig.h"
#include "parameters/parameter_edit_dialog.h"
#include "parameters/parameters_view.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "screenshot_support.h"
#include "vehicle_setup/controls/apply_changes_dialog.h"
#include "vehicle_setup/controls/pending_changes_bar.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/page/setup_parameters_source.h"
#include "vehicle_setup/page/vehicle_config_page.h"
#include "widget_test_support.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Searches for the parameter and edits its row, typing `text` into the dialog.
void editBySearch(VehicleConfigPage& page, ParametersBloc& bloc, const QString& name, const QString& text) {
    // Narrows the table first, since the dialog is opened by row and the row number depends on the
    // current search.
    bloc.add(ParametersSearchChanged{name});
    int row = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto& rows = bloc.state().rows;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // The search in the state must match as well as the name. Until the bloc has
                // handled the event, its rows are those of the previous search, where the same
                // parameter may stand at another index, and that row number would open the wrong
                // parameter.
                if (rows[i].name == name && bloc.state().search == name) row = static_cast<int>(i);
            }
            return row >= 0;
        },
        3s));
    // The number found above is an index into the rows as filtered, so nothing may change the
    // search in between.
    qobject_cast<ParametersView*>(page.sectionView())->editRow(row);
    ParameterEditDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = page.findChild<ParameterEditDialog*>()) != nullptr; }, 2s));
    dialog->findChild<QLineEdit*>("parameter-value-field")->setText(text);
    dialog->findChild<QPushButton*>("parameter-save")->click();
    // The dialog has to be gone before this returns. A second edit looks up its dialog in the same
    // way and could otherwise find this one.
    ASSERT_TRUE(waitUntil([&] { return page.findChild<ParameterEditDialog*>() == nullptr; }, 2s));
}

TEST(ParametersPageEndToEnd, TwoEditsAppliedWithTheSlideAreKeptByTheVehicle) {
    MissionParamRig rig;
    sim::VehicleConfig config;
    config.autopilot = sim::Autopilot::ardupilot;
    const int link = rig.addVehicle(config);
    ASSERT_TRUE(rig.startAndWaitForVehicles(10s));
    auto source = rig.parameters();
    auto repository =
        std::make_shared<VehicleParameterRepositoryImpl>([source] { return source; }, 150ms, 30s, systemClock());

    FakeClock idle;
    const VehicleTarget target{link, 1, AutopilotKind::arduPilot, {}};
    // Favourites, maintenance and metadata are fakes here. Download and writes do not pass through
    // them but through the setup bloc below, which works on the real repository.
    auto bloc = std::make_shared<ParametersBloc>(std::make_shared<test::FakeFavoritesRepository>(idle),
                                                 std::make_shared<test::FakeMaintenanceRepository>(idle),
                                                 std::make_shared<test::FakeMetadataRepository>(idle), target);
    auto setupBloc = std::make_shared<VehicleConfigBloc>(
        target, false, std::make_shared<SyncVehicleParameters>(repository),
        std::make_shared<GetVehicleIdentity>(repository), std::make_shared<WriteVehicleParameter>(repository));
    test::DarkTheme theme;
    std::vector<QString> said;
    // The factory returns the one bloc made above on each call, so the state this test reads is
    // the state the page shows.
    VehicleConfigPage page(
        setupBloc, [&](const VehicleTarget&) { return bloc; }, [&](const QString& text) { said.push_back(text); });
    setupBloc->add(VehicleConfigSectionSelected{.section = VehicleConfigSection::parameters, .powerFocus = {}, .tuningFocus = {}});
    page.resize(1200, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Setup's state as the parameters page reads it.
    auto setup = [&] { return parameterSetupStateOf(setupBloc->state()); };
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ParametersView*>(page.sectionView()) != nullptr; }, 2s));
    auto* bar = page.findChild<PendingChangesBar*>();

    ASSERT_TRUE(waitUntil([&] { return setup().status == VehicleConfigStatus::ready; }, 30s));
    const int downloaded = setup().params.values().size();
    EXPECT_GE(downloaded, 1000);
    // The page passes setup's parameters on to this bloc, which may lag behind. Searching before
    // it has the whole list could miss a parameter.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().params.values().size() == downloaded; }, 2s));

    editBySearch(page, *bloc, "WPNAV_SPEED", "1234");
    editBySearch(page, *bloc, "RTL_ALT", "2500");
    // Saving in the dialog only puts the value among setup's pending changes. The whole map is
    // compared, so an edit that touched a third parameter would fail.
    EXPECT_EQ(setup().pending, (ParameterValues{{"WPNAV_SPEED", 1234}, {"RTL_ALT", 2500}}));

    test::saveScreenshot(page.grab().toImage(), "parameters_page_pending.png");
    bar->applyButton()->click();
    ApplyChangesDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = bar->dialog()) != nullptr; }, 2s));
    // The slide is dragged with mouse events, which need the dialog shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    test::saveScreenshot(dialog->grab().toImage(), "parameters_apply_dialog.png");
    test::dragToTheEnd(dialog->slider());
    // Both conditions are needed: an empty pending list alone does not say that applying has
    // ended, and applying is also false before it has begun.
    ASSERT_TRUE(waitUntil(
        [&] { return setup().pending.isEmpty() && !setup().applying; }, 20s));

    // Read from the simulated vehicle itself and not from the program's copy. A missing parameter
    // gives -1, which matches neither expected value.
    const auto [speed, altitude] = rig.withVehicle(0, [](sim::Vehicle& v) {
        return std::make_pair(v.params().get_or("WPNAV_SPEED", -1), v.params().get_or("RTL_ALT", -1));
    });
    EXPECT_EQ(speed, 1234);
    EXPECT_EQ(altitude, 2500);
    // Setup's own copy has to follow the write too, without a new download.
    EXPECT_EQ(setup().params["RTL_ALT"], 2500);
}

}  // namespace
}  // namespace kestrix::e2e
