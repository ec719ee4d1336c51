#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <memory>

#include "core/service_registry.h"
#include "event_loop.h"
#include "link/link_bloc.h"
#include "shell/monitoring_root.h"
#include "shell/service_init.h"
#include "shell_test_support.h"
#include "telemetry/telemetry_bloc.h"
#include "video/live_video_bloc.h"

namespace kestrix {
namespace {

using test::FakeCore;

class MonitoringRootTest : public test::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        _core = std::make_shared<FakeCore>();
        test::runInit(test::fakeCore(_core));
    }
    std::shared_ptr<FakeCore> _core;
};

TEST_F(MonitoringRootTest, HoldersAreMadeAtFirstLookupOncePerRootAndGetTheirStartEvent) {
    auto root = std::make_unique<MonitoringRoot>();
    // The message holder exists as soon as the root does.
    EXPECT_NE(root->messagesBloc(), nullptr);
    // The main screen asks for its holders as it is built.
    EXPECT_TRUE(root->hasLinkBloc());
    EXPECT_TRUE(root->hasTelemetryBloc());
    EXPECT_TRUE(root->hasMissionPlanningBloc());
    EXPECT_TRUE(root->hasLiveVideoBloc());
    EXPECT_EQ(root->liveVideoBloc(), root->liveVideoBloc());
    EXPECT_EQ(root->telemetryBloc(), root->telemetryBloc());
    EXPECT_EQ(root->linkBloc(), root->linkBloc());

    // Their start events: telemetry subscribes, automatic connection starts a run.
    test::drainEvents();
    EXPECT_EQ(root->telemetryBloc()->state().status, TelemetryStatus::waiting);
    EXPECT_NE(root->linkBloc()->state().phase, LinkPhase::idle);

    // Another root has its own.
    auto other = std::make_unique<MonitoringRoot>();
    EXPECT_NE(other->telemetryBloc(), root->telemetryBloc());
}

TEST_F(MonitoringRootTest, ReleaseClosesTheHoldersAndLeavesTheRootOnScreen) {
    auto root = std::make_unique<MonitoringRoot>();
    QCoro::Task<void> releasing = MonitoringRoot::release(root.get());
    ASSERT_TRUE(test::runUntil([&] { return releasing.isReady(); }));
    EXPECT_TRUE(root->telemetryBloc()->isClosed());
    EXPECT_TRUE(root->linkBloc()->isClosed());
    EXPECT_TRUE(root->liveVideoBloc()->isClosed());
    EXPECT_NE(root->mainScreen(), nullptr);
}

}  // namespace
}  // namespace kestrix
