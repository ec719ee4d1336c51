/*
 * Runs one section view on a bloc fed by a fake repository and checks which blocks and texts it
 * shows as the state changes. The content callback captures `blocks` and `focus` by reference, so
 * the test changes those locals first and then sends an armed event, whose state change makes the
 * view ask for its content again. Each event is pumped before the view is examined.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "fake_vehicle_parameters.h"
#include "vehicle_setup/controls/setup_notice.h"
#include "vehicle_setup/page/setup_section_view.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {
namespace {

using test::pump;

TEST(SetupSectionViewTest, LoadingArmedEmptyFocusAndPanelsKeptByTheirBlock) {
    auto repo = std::make_shared<test::FakeVehicleParameters>();
    VehicleConfigBloc bloc(VehicleTarget{1, 1, AutopilotKind::px4, {}}, false,
                           std::make_shared<SyncVehicleParameters>(repo), std::make_shared<GetVehicleIdentity>(repo),
                           std::make_shared<WriteVehicleParameter>(repo));
    bloc.add(VehicleConfigStarted{});
    pump();
    QStringList blocks{"a", "b"};
    std::optional<QString> focus;
    auto content = [&](const VehicleConfigState& state) {
        SectionContent c;
        c.loading = state.status == VehicleConfigStatus::loading;
        c.armed = state.armed;
        c.description = "Configure things.";
        c.emptyText = QStringLiteral("這架載具沒有回報電池相關參數。");
        for (const auto& key : blocks) c.blocks.append({key, [key](QWidget* p) { return new QLabel(key, p); }});
        c.focus = focus;
        return c;
    };
    SetupSectionView view(&bloc, content);
    EXPECT_TRUE(view.findChild<QLabel*>("sectionLoading")->isVisibleTo(&view));
    repo->snapshots.add(ParameterSet({{"X", 1}}, {}, 1, 1, ParameterSyncStatus::complete));
    pump();
    EXPECT_FALSE(view.findChild<QLabel*>("sectionLoading")->isVisibleTo(&view));
    EXPECT_EQ(view.shownKeys(), (QStringList{"a", "b"}));
    // Held to prove that narrowing the focus reuses the panel: after the change, "b" must still be
    // this same widget.
    QWidget* kept = view.panel("b");

    focus = "b";
    bloc.add(VehicleConfigArmedChanged{true});
    pump();
    EXPECT_EQ(view.shownKeys(), QStringList{"b"});
    EXPECT_EQ(view.panel("b"), kept);
    ASSERT_NE(view.findChild<SetupNotice*>(), nullptr);
    EXPECT_EQ(view.findChild<SetupNotice*>()->text(), kArmedNoticeText);

    // A focus that no longer exists shows every block; no blocks shows the empty text.
    focus = "gone";
    // Changing `focus` alone tells the view nothing. Going from armed to disarmed brings the new
    // state, and it must also take the armed notice away.
    bloc.add(VehicleConfigArmedChanged{false});
    pump();
    EXPECT_EQ(view.shownKeys(), (QStringList{"a", "b"}));
    EXPECT_EQ(view.findChild<SetupNotice*>(), nullptr);
    blocks.clear();
    bloc.add(VehicleConfigArmedChanged{true});
    pump();
    EXPECT_TRUE(view.shownKeys().isEmpty());
    ASSERT_NE(view.findChild<QLabel*>("sectionEmpty"), nullptr);
    EXPECT_EQ(view.findChild<QLabel*>("sectionEmpty")->text(), "這架載具沒有回報電池相關參數。");
}

}  // namespace
}  // namespace kestrix
