/*
 * Checks the fleet list in two layers. droneCardModel() turns one vehicle's status, selection and
 * freshness into texts, colours and tags, and DroneFleetPanel builds a card from such a model for
 * each vehicle once there are at least two. The panel tests cover visibility, order and taps; the
 * model tests compare exact rows, so a changed label, colour or row order fails here. No telemetry
 * holder is involved: the fleet is passed straight to setFleet().
 */
#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "core/app_theme.h"
#include "core/status_colors.h"
#include "flight_view/drone_card.h"
#include "flight_view/drone_card_model.h"
#include "flight_view/drone_fleet_panel.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using namespace status_colors;
using testing_support::flyingVehicle;

// The ids may come in any order, since the std::map sorts them. Every vehicle gets the same
// fixture values, apart from what its id decides.
SharedMap<int, DroneStatus> fleetOf(std::initializer_list<int> ids) {
    std::map<int, DroneStatus> vehicles;
    for (int id : ids) vehicles[id] = flyingVehicle(id);
    return SharedMap<int, DroneStatus>(vehicles);
}

// Only the texts, in card order, so that a test can compare the sequence without the colours and
// icons.
std::vector<QString> tagTexts(const DroneCardModel& card) {
    std::vector<QString> texts;
    for (const CardTag& tag : card.failsafeTags) texts.push_back(tag.text);
    return texts;
}

TEST(DroneFleetPanelTest, HiddenWithOneVehicleOrNone) {
    DroneFleetPanel panel([](int) {});
    panel.setFleet(fleetOf({}), std::nullopt, {});
    EXPECT_TRUE(panel.isHidden());
    // A hidden panel also asks for no space, so the layout around it keeps no gap.
    EXPECT_EQ(panel.sizeHint(), QSize(0, 0));
    panel.setFleet(fleetOf({4}), 4, {});
    EXPECT_TRUE(panel.isHidden());
    // A lone vehicle gets no card at all, even though it is the selected one.
    EXPECT_TRUE(panel.cards().isEmpty());
    panel.setFleet(fleetOf({4, 9}), 4, {});
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(panel.sizeHint().width(), 200);
    EXPECT_GT(panel.sizeHint().height(), 0);
}

TEST(DroneFleetPanelTest, CardsInSystemIdOrderWithSelectionAndFreshness) {
    std::vector<int> tapped;
    DroneFleetPanel panel([&](int id) { tapped.push_back(id); });
    // The ids are given as 7, 2, 5 and the cards must come out as 2, 5, 7. Vehicle 5 is selected
    // and left out of the freshness map.
    panel.setFleet(
        fleetOf({7, 2, 5}), 5,
        SharedMap<int, VehicleFreshness>({{2, VehicleFreshness::stale}, {7, VehicleFreshness::offline}}));
    ASSERT_EQ(panel.cards().size(), 3);
    // These refer to models inside the cards, so the fleet is not set again while they are in use.
    const DroneCardModel& two = panel.cards()[0]->model();
    const DroneCardModel& five = panel.cards()[1]->model();
    const DroneCardModel& seven = panel.cards()[2]->model();
    EXPECT_EQ(two.systemId, 2);
    EXPECT_EQ(five.systemId, 5);
    EXPECT_EQ(seven.systemId, 7);

    EXPECT_EQ(two.freshnessTag, (CardTag{"訊號延遲", color(kAmber)}));
    EXPECT_FALSE(five.freshnessTag);  // absent from the freshness map: online
    EXPECT_EQ(seven.freshnessTag, (CardTag{"離線", color(kMuted)}));

    EXPECT_TRUE(five.selected);
    // Selection replaces the vehicle's own colour and widens the border from 1 to 3; vehicle 2
    // shows the unselected look.
    EXPECT_EQ(five.accent, color(kPinkRed));
    EXPECT_EQ(five.borderWidth, 3);
    EXPECT_EQ(two.accent, AppTheme::vehicleColor(2));
    EXPECT_EQ(two.borderWidth, 1);

    // The cards must be visible and laid out before clicks are sent to them.
    panel.show();
    QTest::mouseClick(panel.cards()[2], Qt::LeftButton);
    QTest::mouseClick(panel.cards()[1], Qt::LeftButton);  // the selected one, selected again
    EXPECT_EQ(tapped, (std::vector<int>{7, 5}));
}

TEST(DroneCardModelTest, RowsOfAVehicle) {
    DroneStatus status = flyingVehicle(3);
    // The last argument is an empty judge, so the first row shows the flight mode.
    const DroneCardModel card = droneCardModel(status, false, VehicleFreshness::online, {});
    EXPECT_EQ(card.title, "機 #3");
    std::vector<QString> labels;
    for (const CardRow& row : card.rows) labels.push_back(row.label);
    EXPECT_EQ(labels,
              (std::vector<QString>{"模式", "電池", "高度", "速度", "空速", "爬升率", "航向", "GPS", "RC"}));
    EXPECT_EQ(card.rows[0], (CardRow{"模式", "Mission", color(kCyan)}));
    EXPECT_EQ(card.rows[1], (CardRow{"電池", "76% 15.8V", color(kGreen), StatusIcon::batteryFull}));
    EXPECT_EQ(card.rows[2].text, "52.4 m");
    EXPECT_EQ(card.rows[3], (CardRow{"速度", "11.6 m/s", color(kBrightGreen)}));
    EXPECT_EQ(card.rows[5], (CardRow{"爬升率", "+1.8 m/s", color(kCyan)}));
    // The fixture's heading of 87.4 is shown in whole degrees, while altitude and speed keep one
    // decimal.
    EXPECT_EQ(card.rows[6], (CardRow{"航向", "87°", color(kYellow)}));
    EXPECT_EQ(card.rows[7].text, "3D · 14顆");

    // A missing value keeps its row and shows a muted dash, so the row positions do not shift.
    status.airspeed.reset();
    status.climbRate.reset();
    const DroneCardModel bare = droneCardModel(status, false, VehicleFreshness::online, {});
    EXPECT_EQ(bare.rows[4], (CardRow{"空速", "—", color(kMuted)}));
    EXPECT_EQ(bare.rows[5], (CardRow{"爬升率", "—", color(kMuted)}));

    // A judge takes over the first row: its label changes from mode to state, and text and colour
    // come from what the judge returns. The fixture vehicle is armed, so the first branch is the
    // one expected.
    const ReadinessOf judge = [](const DroneStatus& s) {
        return s.armed ? ReadinessLook{"已解鎖", color(kPinkRed)} : ReadinessLook{"未解鎖", color(kCyan)};
    };
    const DroneCardModel judged = droneCardModel(status, false, VehicleFreshness::online, judge);
    EXPECT_EQ(judged.rows[0], (CardRow{"狀態", "已解鎖", color(kPinkRed)}));
}

TEST(DroneCardModelTest, FailsafeTagsInReasonOrderAndOfflineMutesEverything) {
    DroneStatus status = flyingVehicle(6);
    // The flags add up to 20. The RC tag (4) is expected before the battery tag (16), whichever
    // order they are combined in.
    status.failsafeFlags = 16 | 4;  // battery and rc
    const DroneCardModel card = droneCardModel(status, false, VehicleFreshness::stale, {});
    EXPECT_EQ(tagTexts(card), (std::vector<QString>{"RC 失聯", "電池異常"}));
    EXPECT_EQ(card.failsafeTags[0].color, color(kRed));
    EXPECT_EQ(card.failsafeTags[0].icon, StatusIcon::settingsRemote);
    // Stale keeps the normal colours.
    EXPECT_EQ(card.accent, AppTheme::vehicleColor(6));
    EXPECT_EQ(card.rows[0].color, color(kCyan));

    const DroneCardModel offline = droneCardModel(status, false, VehicleFreshness::offline, {});
    // The status still carries both flags; being offline alone removes the tags.
    EXPECT_TRUE(offline.failsafeTags.empty());
    EXPECT_EQ(offline.accent, color(kMuted));
    EXPECT_EQ(offline.barColor, color(kMuted));
    EXPECT_EQ(offline.titleColor, color(kMuted));
    // The label is streamed so that a failure names the row that kept its colour.
    for (const CardRow& row : offline.rows) EXPECT_EQ(row.color, color(kMuted)) << row.label.toStdString();

    // Selection wins over offline for accent and border, so a selected vehicle stays recognisable
    // after its link is lost.
    const DroneCardModel selectedOffline = droneCardModel(status, true, VehicleFreshness::offline, {});
    EXPECT_EQ(selectedOffline.accent, color(kPinkRed));
    EXPECT_EQ(selectedOffline.borderWidth, 3);
}

}  // namespace
}  // namespace kestrix
