/*
 * Sends events to a ParametersBloc and checks the state it builds from them, with fake
 * repositories and a fake clock behind it. A source change brings in the vehicle's parameter set
 * and the pending edits; the bloc then loads descriptions that fit the vehicle and forms
 * categories and rows. Loads, saves, vehicle commands and the search delay end when a test
 * advances the clock, so the state in between can be checked too. The relay test joins the bloc to
 * a setup object and follows data both ways.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../core/event_loop.h"
#include "fake_parameters_page.h"
#include "parameters/parameters_bloc.h"
#include "parameters/parameters_relay.h"
#include "printers.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;

ParameterSet setOf(ParameterValues values, ParameterSyncStatus status = ParameterSyncStatus::complete) {
    // The count must be read before `values` is moved from. It serves as both counts of the set,
    // so a set marked as loading differs from a complete one by its status alone.
    const int count = values.size();
    return ParameterSet(std::move(values), {{"SYSID_THISMAV", ParameterType::uint8}}, count, count, status);
}

// RTL_ALT is the one parameter that needs a reboot, and both entries have defaults, which the
// modified tab depends on. FRAME_CLASS is left undescribed although the vehicle has it.
ParameterMetadata describedWithDefaults() {
    return parameterMetadataFromJson(nlohmann::json::parse(R"({"parameters":[
        {"name":"RTL_ALT","group":"Return","shortDesc":"RTL Altitude","default":1500,"rebootRequired":true},
        {"name":"SYSID_THISMAV","group":"System","shortDesc":"System id","default":1}]})"),
                                     ParameterMetadataSource::bundled);
}

QStringList namesOf(const std::vector<ParameterRow>& rows) {
    QStringList names;
    for (const ParameterRow& row : rows) names << row.name;
    return names;
}

class ParametersBlocTest : public ::testing::Test {
  protected:
    // The members below are already built when this body runs. A test that wants another answer
    // sets it before the load ends.
    ParametersBlocTest() { metadata->answer = describedWithDefaults(); }
    void add(ParametersEvent event) {
        bloc->add(std::move(event));
        runPostedEvents();
    }
    // The clock moves first and the events that follow from it run afterwards, so state() is up to
    // date on return.
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        runPostedEvents();
    }
    const ParametersState& state() const { return bloc->state(); }

    FakeClock clock;
    std::shared_ptr<test::FakeFavoritesRepository> favorites = std::make_shared<test::FakeFavoritesRepository>(clock);
    std::shared_ptr<test::FakeMaintenanceRepository> maintenance =
        std::make_shared<test::FakeMaintenanceRepository>(clock);
    std::shared_ptr<test::FakeMetadataRepository> metadata = std::make_shared<test::FakeMetadataRepository>(clock);
    VehicleTarget target{.linkId = 1, .systemId = 1, .autopilot = AutopilotKind::arduPilot, .availableModes = {}};
    // Held by pointer so that a test can put in a bloc for another vehicle. It is declared after
    // the clock and the repositories, so it is destroyed before them.
    std::unique_ptr<ParametersBloc> bloc =
        std::make_unique<ParametersBloc>(favorites, maintenance, metadata, target, clock);
    ParameterSet vehicle = setOf({{"SYSID_THISMAV", 1}, {"RTL_ALT", 1500}, {"FRAME_CLASS", 1}});
};

TEST_F(ParametersBlocTest, LoadsDescriptionsOnceTheDownloadEndsAndReportsProgress) {
    // A set that is still downloading must not start a load of descriptions.
    add(ParametersSourceChanged{setOf({{"SYSID_THISMAV", 1}}, ParameterSyncStatus::loading), {}});
    EXPECT_EQ(state().metadataStatus, ParameterMetadataStatus::none);
    EXPECT_TRUE(metadata->kinds.empty());

    add(ParametersSourceChanged{vehicle, {}});
    EXPECT_EQ(state().metadataStatus, ParameterMetadataStatus::loading);
    EXPECT_EQ(state().metadataKind, ParameterMetadataKind::arduCopter);
    // The fake load reports 0.42 at 500 ms and ends at 1000 ms, when the progress value is cleared
    // again.
    advance(500ms);
    EXPECT_EQ(state().metadataProgress, 0.42);
    advance(500ms);
    EXPECT_EQ(state().metadataStatus, ParameterMetadataStatus::ready);
    EXPECT_FALSE(state().metadataProgress);
    EXPECT_TRUE(state().canShowModified());
    EXPECT_EQ(metadata->kinds.size(), 1u);
    // The same kind again starts nothing.
    add(ParametersSourceChanged{setOf({{"SYSID_THISMAV", 1}, {"RTL_ALT", 1400}, {"FRAME_CLASS", 1}}), {}});
    EXPECT_EQ(metadata->kinds.size(), 1u);
}

TEST_F(ParametersBlocTest, AFailedLoadIsRetriedOnRequest) {
    metadata->answer = fail(Failure::parameterMetadata("no file"));
    add(ParametersSourceChanged{vehicle, {}});
    add(ParametersMetadataRetried{});  // still loading: ignored
    advance(1000ms);
    EXPECT_EQ(state().metadataStatus, ParameterMetadataStatus::failed);
    EXPECT_EQ(state().metadataFailure->message, "no file");
    metadata->answer = describedWithDefaults();
    add(ParametersMetadataRetried{});
    EXPECT_EQ(state().metadataStatus, ParameterMetadataStatus::loading);
    EXPECT_FALSE(state().metadataFailure);
    advance(1000ms);
    EXPECT_EQ(state().metadataStatus, ParameterMetadataStatus::ready);
    // One load came from the source change and one from the second retry. Had the retry sent
    // during loading counted, there would be three.
    EXPECT_EQ(metadata->kinds.size(), 2u);
}

TEST_F(ParametersBlocTest, AnUnknownAutopilotWithoutSysidNeverLoads) {
    // Neither the autopilot nor a SYSID_THISMAV value tells which descriptions fit, so there is
    // nothing to ask the repository for.
    bloc = std::make_unique<ParametersBloc>(favorites, maintenance, metadata,
                                            VehicleTarget{.linkId = 1, .systemId = 1, .autopilot = AutopilotKind::unknown,
                                                          .availableModes = {}},
                                            clock);
    add(ParametersSourceChanged{setOf({{"RTL_ALT", 1}}), {}});
    EXPECT_EQ(state().metadataStatus, ParameterMetadataStatus::none);
    EXPECT_TRUE(metadata->kinds.empty());
}

TEST_F(ParametersBlocTest, DescriptionsWithoutDefaultsLeaveTheModifiedTab) {
    metadata->answer = parameterMetadataFromJson(nlohmann::json::parse(R"({"parameters":[{"name":"RTL_ALT"}]})"),
                                                 ParameterMetadataSource::bundled);
    // The tab is chosen before anything is loaded. Once the descriptions arrive without a single
    // default, nothing can be compared, and the state falls back to the full tab.
    add(ParametersTabSelected{ParameterTab::modified});
    add(ParametersSourceChanged{vehicle, {}});
    advance(1000ms);
    EXPECT_EQ(state().tab, ParameterTab::full);
}

TEST_F(ParametersBlocTest, PendingEditsOverTheSameSetKeepTheGroupAndShowTheNewValue) {
    add(ParametersSourceChanged{vehicle, {}});
    advance(1000ms);
    add(ParametersGroupSelected{ParameterGroupRef{"Standard", "Return"}});
    const auto categories = state().categories;
    // The values are the same as before and only a pending edit is new, so the categories and the
    // chosen group must survive. The group holds one row because only RTL_ALT is described as part
    // of "Return".
    add(ParametersSourceChanged{vehicle, ParameterValues{{"RTL_ALT", 2000}}});
    EXPECT_EQ(state().categories, categories);
    EXPECT_EQ(state().group, (ParameterGroupRef{"Standard", "Return"}));
    ASSERT_EQ(state().rows.size(), 1u);
    EXPECT_EQ(state().rows[0].pending, 2000);
}

TEST_F(ParametersBlocTest, SearchWaitsForTypingToPauseAndGroupSelectionClearsIt) {
    add(ParametersSourceChanged{vehicle, {}});
    // Each change restarts a 300 ms wait. "RTL" at 0 ms would apply at 300 ms, but "FRAME" at 200
    // ms replaces it; at 400 ms the search is still empty and at 500 ms it becomes "FRAME".
    add(ParametersSearchChanged{"RTL"});
    advance(200ms);
    add(ParametersSearchChanged{"FRAME"});
    advance(200ms);
    EXPECT_EQ(state().search, "");
    advance(100ms);
    EXPECT_EQ(state().search, "FRAME");
    EXPECT_EQ(namesOf(state().rows), QStringList{"FRAME_CLASS"});

    add(ParametersTabSelected{ParameterTab::favorites});
    // Choosing a group does three things at once: it clears the search, returns to the full tab
    // and expands the category of the group.
    add(ParametersGroupSelected{ParameterGroupRef{"Standard", "RTL"}});
    EXPECT_EQ(state().search, "");
    EXPECT_EQ(state().tab, ParameterTab::full);
    EXPECT_TRUE(state().expanded.contains("Standard"));
}

TEST_F(ParametersBlocTest, FavouritesLoadAtStartAndToggleSavesInOrder) {
    // Favourites are stored per autopilot kind, so the key has to match the target's autopilot.
    favorites->stored[static_cast<int>(AutopilotKind::arduPilot)] = {"RTL_ALT"};
    add(ParametersSourceChanged{vehicle, {}});
    add(ParametersStarted{});
    EXPECT_EQ(state().favorites, QSet<QString>{"RTL_ALT"});
    add(ParametersTabSelected{ParameterTab::favorites});
    EXPECT_EQ(namesOf(state().rows), QStringList{"RTL_ALT"});

    // The first toggle adds the name and the second removes it. The saves must reach the
    // repository in that order, or the stored set would end up with FRAME_CLASS while the state no
    // longer has it.
    add(ParametersFavoriteToggled{"FRAME_CLASS"});
    add(ParametersFavoriteToggled{"FRAME_CLASS"});
    advance(100ms);
    advance(100ms);
    ASSERT_EQ(favorites->saves.size(), 2u);
    EXPECT_EQ(favorites->saves[0], (QSet<QString>{"RTL_ALT", "FRAME_CLASS"}));
    EXPECT_EQ(favorites->saves[1], QSet<QString>{"RTL_ALT"});
    EXPECT_EQ(state().favorites, QSet<QString>{"RTL_ALT"});
}

TEST_F(ParametersBlocTest, ASecondRebootWhileTheFirstWaitsIsIgnoredAndFailuresAreKept) {
    maintenance->outcome = fail(Failure::commandRejected("rejected", "denied", 1, 1));
    add(ParametersRebootRequested{});
    EXPECT_EQ(state().maintenance, ParameterMaintenanceStatus::rebooting);
    // The first command takes 1000 ms, so this request arrives while it is running and must not
    // reach the repository: the reboot count stays at 1.
    add(ParametersRebootRequested{});
    add(ParametersHideReadOnlyChanged{true});  // other events still run meanwhile
    advance(1000ms);
    EXPECT_EQ(maintenance->reboots, 1);
    EXPECT_EQ(state().maintenance, ParameterMaintenanceStatus::rebootFailed);
    EXPECT_EQ(state().maintenanceFailure->reason, "denied");
    EXPECT_TRUE(state().hideReadOnly);

    maintenance->outcome = {};
    // A new command clears the old failure as soon as it starts, not when it ends.
    add(ParametersResetDefaultsRequested{});
    EXPECT_FALSE(state().maintenanceFailure);
    advance(1000ms);
    EXPECT_EQ(state().maintenance, ParameterMaintenanceStatus::reset);
}

TEST_F(ParametersBlocTest, TheRelayFeedsTheSetAndReportsRebootParametersAndAcceptedCommands) {
    test::FakeParameterSetup setup;
    ParameterSetupState ready;
    ready.target = target;
    ready.status = VehicleConfigStatus::ready;
    ready.params = vehicle;
    setup.set(ready);
    // The setup state was set before the relay existed, so the relay has to pass on the current
    // state as well as later changes.
    ParametersRelay relay(*bloc, setup);
    runPostedEvents();
    EXPECT_EQ(state().params.values().size(), 3);
    EXPECT_TRUE(setup.rebootParams.empty());  // nothing loaded yet
    // Which parameters need a reboot is known from the descriptions, so the report comes when
    // their load ends.
    advance(1000ms);
    ASSERT_EQ(setup.rebootParams.size(), 1u);
    EXPECT_EQ(setup.rebootParams[0], QSet<QString>{"RTL_ALT"});

    ready.pending.set("RTL_ALT", 1800);
    setup.set(ready);
    runPostedEvents();
    EXPECT_EQ(state().pending, (ParameterValues{{"RTL_ALT", 1800}}));

    add(ParametersRebootRequested{});
    advance(1000ms);
    EXPECT_EQ(setup.rebootedCount, 1);
    add(ParametersResetDefaultsRequested{});
    advance(1000ms);
    // An accepted reset makes setup read the parameters again, while an accepted reboot is
    // reported as a reboot; the reboot count therefore stays at 1.
    EXPECT_EQ(setup.refreshCount, 1);
    EXPECT_EQ(setup.rebootedCount, 1);
}

TEST_F(ParametersBlocTest, ALoadThatEndsAfterCloseAddsNothing) {
    add(ParametersSourceChanged{vehicle, {}});
    // The bloc closes while the load is still running. The load's end at 1000 ms must leave the
    // state as it was.
    bloc->close();
    advance(1000ms);
    EXPECT_EQ(state().metadataStatus, ParameterMetadataStatus::loading);
}

}  // namespace
}  // namespace kestrix
