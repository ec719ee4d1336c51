// The setup page over the real core against the simulated PX4 vehicle: the download strip counts
// the parameters as they arrive and the summary cards show what the vehicle holds.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include "event_wait.h"
#include "mission_param_rig.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "vehicle_config_over_rig.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/page/download_strip.h"
#include "vehicle_setup/page/summary_view.h"
#include "vehicle_setup/page/vehicle_config_page.h"
#include "vehicle_setup/summary/summary_text.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

TEST(VehicleConfigPageEndToEnd, DownloadCountsAndTheSummaryOfTheSimulatedVehicle) {
    MissionParamRig rig;
    sim::VehicleConfig config;
    config.autopilot = sim::Autopilot::px4;
    const int link = rig.addVehicle(config);
    ASSERT_TRUE(rig.startAndWaitForVehicles());
    std::shared_ptr<VehicleConfigBloc> bloc =
        vehicleConfigOverRig(rig, VehicleTarget{link, 1, AutopilotKind::px4, {}});
    std::weak_ptr<VehicleConfigBloc> weak = bloc;
    QStringList progress;
    auto page = std::make_unique<VehicleConfigPage>(std::move(bloc));
    Subscription watch = weak.lock()->stream().listen([&](const VehicleConfigState&) {
        const QString text = page->downloadStrip()->progressText();
        if (!text.isEmpty() && (progress.isEmpty() || progress.last() != text)) progress << text;
    });
    page->resize(1280, 800);
    page->show();
    progress << page->downloadStrip()->progressText();
    ASSERT_TRUE(waitUntil([&] { return weak.lock()->state().status == VehicleConfigStatus::ready; }, 30s));
    EXPECT_EQ(page->vehicleLine(), "SYS 1 · PX4");
    const int total = weak.lock()->state().params.total();
    ASSERT_GT(total, 0);
    // How many snapshots arrive depends on the core's batching; every line shown counts up to the total.
    ASSERT_FALSE(progress.isEmpty());
    for (const auto& line : progress)
        EXPECT_TRUE(line == QStringLiteral("正在讀取參數…") || line.endsWith(QStringLiteral(" / %1").arg(total)))
            << line.toStdString();

    auto* summary = qobject_cast<SummaryView*>(page->sectionView());
    ASSERT_NE(summary, nullptr);
    const auto& sections = summary->summary().sections;
    ASSERT_EQ(sections.size(), 7);
    EXPECT_EQ(valueText(sections[0].rows[0].value), "1");  // system id
    watch = {};
    page.reset();
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace kestrix::e2e
