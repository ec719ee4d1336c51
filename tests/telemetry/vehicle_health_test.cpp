/*
 * Follows vehicle health from raw reports to a verdict on whether a vehicle can be armed. PX4
 * summary events are decoded into a report of problems and armable modes, a repository merges that
 * report with system status for each vehicle, and a bloc keeps the latest health by system id. The
 * readiness function then weighs the armed flag, the report and the pre-arm bit, in that order.
 * The fake sources deliver while add is still running, so results are checked straight away,
 * whereas requests to a bloc take effect once posted events have run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "../core/event_loop.h"
#include "alert_fakes.h"
#include "core/kestrix_exception.h"
#include "printers.h"
#include "telemetry/arming_readiness.h"
#include "telemetry/failure_stream.h"
#include "telemetry/px4_arming_checks.h"
#include "telemetry/vehicle_health_bloc.h"
#include "telemetry/vehicle_health_repository_impl.h"

using namespace kestrix;
using kestrix::test::armingSummaryEvent;
using kestrix::test::healthSummaryEvent;

namespace {

// A bit of the can-arm mask, where bits stand for modes. The gps and battery bits belong to the
// error and warning masks, where bits stand for components, so the two sorts must not be mixed.
constexpr std::uint32_t kPosctlBit = 1U << 2;
constexpr std::uint32_t kGpsBit = 1U << 3;       // HealthComponent::gps
constexpr std::uint32_t kBatteryBit = 1U << 11;  // HealthComponent::battery
// Belongs to the system status masks, which number their bits differently: gps is bit 5 there, not
// bit 3.
constexpr std::uint32_t kPrearm = 1U << 28;
// The custom mode number that kPosctlBit is translated to. Reports and readiness work with this
// number, not with the bit.
constexpr std::uint32_t kPosctl = 196608;

TEST(Px4ArmingChecks, ReadsOnlyTheFirstChunkOfLongEnoughSummaries) {
    auto summary = px4_arming_checks::armingSummary(armingSummaryEvent(1, 0x10, 0x20, 0x30));
    ASSERT_TRUE(summary);
    // Errors, warnings and the can-arm mask, in this order. Three different values would show up a
    // swap.
    EXPECT_EQ(*summary, (Px4ArmingSummary{0x10, 0x20, 0x30}));
    EXPECT_FALSE(px4_arming_checks::armingSummary(armingSummaryEvent(1, 0, 0, 4, 40, 1)));  // chunk 1
    EXPECT_FALSE(px4_arming_checks::armingSummary(armingSummaryEvent(1, 0, 0, 4, 16)));     // 16 bytes
    // The shortest event accepted: 17 bytes pass, and the 16 above are one too few.
    EXPECT_TRUE(px4_arming_checks::armingSummary(armingSummaryEvent(1, 0, 0, 4, 17)));
    EXPECT_FALSE(px4_arming_checks::armingSummary(healthSummaryEvent(1, 0, 0)));

    // 0x8 is 1 shifted by 3 and 0x800 is 1 shifted by 11, the gps and battery bits.
    auto health = px4_arming_checks::healthSummary(healthSummaryEvent(1, 0x8, 0x800));
    ASSERT_TRUE(health);
    EXPECT_EQ(*health, (Px4HealthSummary{0x8, 0x800}));
    EXPECT_FALSE(px4_arming_checks::healthSummary(armingSummaryEvent(1, 0, 0, 0)));
}

TEST(Px4ArmingChecks, ReportMergesBothSummariesErrorsWinningAndMapsCanArmBitsToModes) {
    // Gps is an error in the first summary and a warning in the second, so the merge has to
    // choose, and the error wins. Bit 30 is set in two masks on purpose: as a can-arm bit it is a
    // mode, as a warning bit it is openDroneId.
    const ArmingCheckReport report =
        px4_arming_checks::report({kGpsBit, kBatteryBit, kPosctlBit | (1U << 6) | (1U << 30)},
                                  Px4HealthSummary{0, kGpsBit | (1U << 30)});
    // Known modes include those that cannot be armed in; here just two of the 23 can. The
    // difference lets readiness tell a refused mode from one the report says nothing about.
    EXPECT_EQ(report.knownModes.size(), 23u);
    // Bit 6 stands for no mode; bit 30 is the eighth external mode.
    EXPECT_EQ(report.armableModes, (std::set<std::uint32_t>{kPosctl, 302252032}));
    EXPECT_EQ(report.problems, (std::map<HealthComponent, CheckSeverity>{
                                   {HealthComponent::gps, CheckSeverity::error},
                                   {HealthComponent::battery, CheckSeverity::warning},
                                   {HealthComponent::openDroneId, CheckSeverity::warning},
                               }));
}

// Builds health with a PX4 report but no health summary. The pre-arm bit is passed by default, so
// a case that ends as not ready shows the report overruling it.
VehicleHealth px4Health(std::uint32_t errors, std::uint32_t warnings, std::uint32_t canArm,
                        bool prearm = true) {
    VehicleHealth health;
    health.systemId = 1;
    health.prearmPassed = prearm;
    health.armingReport = px4_arming_checks::report({errors, warnings, canArm}, std::nullopt);
    return health;
}

TEST(ArmingReadiness, FollowsArmedThenThePx4ReportForTheCurrentModeThenThePrearmBit) {
    VehicleHealth prearmOnly;
    prearmOnly.prearmPassed = true;
    VehicleHealth prearmWithSensor = prearmOnly;
    prearmWithSensor.unhealthySensors = {VehicleSensor::gps};
    VehicleHealth prearmFailed;
    prearmFailed.prearmPassed = false;
    const VehicleHealth noPrearm;
    const VehicleHealth canArmClear = px4Health(0, 0, 0);
    const VehicleHealth gpsWarning = px4Health(0, kGpsBit, kPosctlBit);
    // The can-arm bit is set but the pre-arm bit failed. The result therefore depends on whether
    // the current mode is known, and two cases below use this.
    const VehicleHealth clean = px4Health(0, 0, kPosctlBit, false);

    struct Case {
        const char* name;
        std::optional<std::uint32_t> mode;
        // Null stands for a vehicle without any health.
        const VehicleHealth* health;
        bool armed;
        ArmingReadiness expected;
    };
    // The last argument to change the outcome is often the mode. With kPosctl, clean is ready
    // through its can-arm bit; without a mode it falls back to the failed pre-arm bit and is not
    // ready. Mode 12345 is not in the report, so canArmClear, refused in kPosctl, is ready through
    // its passed bit.
    const Case cases[] = {
        {"armed whatever the health", kPosctl, &canArmClear, true, ArmingReadiness::armed},
        {"can-arm bit clear beats a passed pre-arm bit", kPosctl, &canArmClear, false,
         ArmingReadiness::notReady},
        {"can arm with a warning", kPosctl, &gpsWarning, false, ArmingReadiness::readyWithWarnings},
        {"can arm, nothing reported", kPosctl, &clean, false, ArmingReadiness::ready},
        {"mode outside the report: pre-arm bit", 12345, &canArmClear, false, ArmingReadiness::ready},
        {"no current mode: pre-arm bit", std::nullopt, &clean, false, ArmingReadiness::notReady},
        {"no health", kPosctl, nullptr, false, ArmingReadiness::unknown},
        {"no pre-arm bit", kPosctl, &noPrearm, false, ArmingReadiness::unknown},
        {"pre-arm failed", kPosctl, &prearmFailed, false, ArmingReadiness::notReady},
        {"pre-arm passed", kPosctl, &prearmOnly, false, ArmingReadiness::ready},
        {"pre-arm passed, sensor unhealthy", kPosctl, &prearmWithSensor, false,
         ArmingReadiness::readyWithWarnings},
    };
    for (const Case& c : cases) {
        // All cases share this one check, so the name is what identifies a failing row.
        EXPECT_EQ(armingReadinessOf(c.mode, c.health, c.armed), c.expected) << c.name;
    }
}

TEST(ArmingReadiness, TheCurrentModeIsFoundByNameAmongTheAvailableModes) {
    // The status carries the mode as a name, and the number comes from looking that name up in the
    // vehicle's own list. OFFBOARD is not in the list of this fake, so there is no number.
    DroneStatus status = test::px4Vehicle();
    EXPECT_EQ(currentCustomMode(status), kPosctl);
    status.flightMode = QStringLiteral("OFFBOARD");
    EXPECT_EQ(currentCustomMode(status), std::nullopt);
}

TEST(ArmingProblemMessages, TakesRecentArmingWarningsAndErrorsOfTheVehicleNewestTextOnce) {
    const QDateTime now = test::at(12, 0, 0);
    auto ago = [&now](int seconds) { return now.addSecs(-seconds); };
    using test::message;
    // Newest first, as the result is. Left out are 8 for its text, 7 for its level, 5 because it
    // is from system 2, 4 because it repeats the text of 9, and 1 because it is 91 seconds old.
    // Message 2, at exactly 90 seconds, still counts.
    const std::vector<VehicleMessage> messages = {
        message(9, MessageLevel::warning, "PreArm: Need 3D Fix", ago(10)),
        message(8, MessageLevel::error, "Armed", ago(11)),
        message(7, MessageLevel::info, "PreArm: info only", ago(12)),
        message(6, MessageLevel::error, "Arming denied: throttle", ago(13)),
        message(5, MessageLevel::error, "arm: motors", ago(14), 2),
        message(4, MessageLevel::warning, "PreArm: Need 3D Fix", ago(30)),
        message(3, MessageLevel::warning, "Preflight Fail: Compass", ago(40)),
        message(2, MessageLevel::error, "pre-flight check", ago(90)),
        message(1, MessageLevel::error, "PreArm: too old", ago(91)),
    };
    std::vector<int> ids;
    for (const VehicleMessage& m : armingProblemMessages(messages, now, 1)) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<int>{9, 6, 3, 2}));
}

// Owns the two fake sources and hands them to a repository through lookup functions. The lookups
// capture this, so the object has to outlive any repository that may still call them. Tests keep
// access to the controllers and feed them directly.
class FakeSources {
  public:
    std::shared_ptr<test::FakeSysHealthSource> sysHealth = std::make_shared<test::FakeSysHealthSource>();
    std::shared_ptr<test::FakeEventSource> events = std::make_shared<test::FakeEventSource>();

    std::shared_ptr<VehicleHealthRepositoryImpl> repository(bool withEvents = true) {
        VehicleHealthRepositoryImpl::EventLookup lookup;
        if (withEvents) lookup = [this] { return events; };
        return std::make_shared<VehicleHealthRepositoryImpl>([this] { return sysHealth; }, lookup);
    }
};

TEST(VehicleHealthRepository, MergesSystemStatusWithPx4SummariesPerVehicle) {
    FakeSources sources;
    // The pointer to the repository is a temporary, so the stream has to go on working after the
    // test has let go of it.
    auto watched = sources.repository()->watch();
    ASSERT_TRUE(watched);
    std::vector<VehicleHealth> seen;
    Subscription subscription = watched->listen([&seen](const VehicleHealth& h) { seen.push_back(h); });

    // gyro and gps present and enabled, gps unhealthy, the pre-arm check present and passed.
    sources.sysHealth->controller.add({1, 0x21 | kPrearm, 0x21 | kPrearm, 0x01 | kPrearm});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.back().prearmPassed, true);
    // Present and enabled are both 0x21 and healthy is 0x01, which leaves 0x20, the gps bit. The
    // pre-arm bit sits in the same masks but is read separately and not listed as a sensor.
    EXPECT_EQ(seen.back().unhealthySensors, QList<VehicleSensor>{VehicleSensor::gps});
    EXPECT_FALSE(seen.back().armingReport);

    // A health summary alone gives no report; other events are ignored.
    sources.events->controller.add(healthSummaryEvent(1, 0, kBatteryBit));
    sources.events->controller.add({1, 1234, QByteArray(40, '\0')});
    // The health summary caused an update even though it adds no report yet. The unknown event
    // caused none.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen.back().armingReport);

    // Completes the pair: the battery warning below comes from the health summary sent earlier,
    // which was kept until now.
    sources.events->controller.add(armingSummaryEvent(1, kGpsBit, 0, 0));
    ASSERT_EQ(seen.size(), 3u);
    ASSERT_TRUE(seen.back().armingReport);
    EXPECT_EQ(seen.back().armingReport->problems,
              (std::map<HealthComponent, CheckSeverity>{{HealthComponent::gps, CheckSeverity::error},
                                                        {HealthComponent::battery, CheckSeverity::warning}}));
    // The event carries no pre-arm state; the value is carried over from the system status.
    EXPECT_EQ(seen.back().prearmPassed, true);

    // Another vehicle: only its own reports; without the pre-arm bit present it is absent.
    sources.sysHealth->controller.add({2, 0x1, 0x1, 0x1});
    EXPECT_EQ(seen.back().systemId, 2);
    EXPECT_EQ(seen.back().prearmPassed, std::nullopt);
    EXPECT_FALSE(seen.back().armingReport);
}

TEST(VehicleHealthRepository, ErrorsArriveAsFailuresAndTheLastListenerEndsTheSourceSubscriptions) {
    FakeSources sources;
    auto watched = sources.repository()->watch();
    ASSERT_TRUE(watched);
    std::vector<Failure> failures;
    Subscription subscription = watched->listen(
        [](const VehicleHealth&) {}, [&failures](std::exception_ptr e) { failures.push_back(asFailure(e)); });
    // Listening to the merged stream is what opens both source subscriptions.
    EXPECT_TRUE(sources.sysHealth->controller.hasListener());
    EXPECT_TRUE(sources.events->controller.hasListener());
    // Errors of both sources share one stream and arrive in the order sent. A foreign exception is
    // wrapped as UnknownNative, while a Failure passes through unchanged.
    sources.events->controller.addError(std::runtime_error("boom"));
    sources.sysHealth->controller.addError(std::make_exception_ptr(Failure::link(QStringLiteral("gone"))));
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].kind, FailureKind::UnknownNative);
    EXPECT_EQ(failures[1], Failure::link(QStringLiteral("gone")));

    subscription.cancel();
    EXPECT_FALSE(sources.sysHealth->controller.hasListener());
    EXPECT_FALSE(sources.events->controller.hasListener());
}

TEST(VehicleHealthRepository, WithoutTheSystemStatusSourceItFailsWithoutTheEventSourceItGoesOn) {
    // The constructor does not call the lookup, so the exception shows up as the failed Result of
    // watch.
    auto failing = std::make_shared<VehicleHealthRepositoryImpl>(
        []() -> std::shared_ptr<SysHealthDataSource> { throw KestrixUnsupportedException("sysHealth"); });
    auto result = failing->watch();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, FailureKind::Unsupported);

    FakeSources sources;
    // An event lookup that throws is tolerated: watch succeeds and system status alone feeds the
    // stream.
    auto noEvents = std::make_shared<VehicleHealthRepositoryImpl>(
        [&sources] { return sources.sysHealth; },
        []() -> std::shared_ptr<AutopilotEventDataSource> { throw KestrixUnsupportedException("events"); });
    auto watched = noEvents->watch();
    ASSERT_TRUE(watched);
    int count = 0;
    Subscription subscription = watched->listen([&count](const VehicleHealth&) { ++count; });
    // Present and enabled but not healthy, so the pre-arm check has failed. That is still an
    // update to deliver.
    sources.sysHealth->controller.add({1, kPrearm, kPrearm, 0});
    EXPECT_EQ(count, 1);
}

// Stands in for the repository under the bloc. A failure, if set, is returned when watch is
// called, so it has to be set before the bloc handles its request; otherwise the tests push health
// through the controller. Its sync option delivers within add, without running the event loop.
class FakeHealthRepository final : public VehicleHealthRepository {
  public:
    Result<Stream<VehicleHealth>> watch() override {
        if (failure) return fail(*failure);
        return controller.stream();
    }
    std::optional<Failure> failure;
    StreamController<VehicleHealth> controller{StreamOptions{.broadcast = true, .sync = true}};
};

TEST(VehicleHealthBloc, KeepsTheLatestHealthPerVehicleAndEmitsOnlyChanges) {
    auto repository = std::make_shared<FakeHealthRepository>();
    VehicleHealthBloc bloc(repository);
    int emitted = 0;
    Subscription counting = bloc.stream().listen([&emitted](const VehicleHealthState&) { ++emitted; });
    // The bloc subscribes when it handles this event, which takes runPostedEvents. Health added
    // before that would find no listener.
    bloc.add(VehicleHealthSubscriptionRequested{});
    runPostedEvents();

    VehicleHealth one;
    one.systemId = 1;
    one.prearmPassed = false;
    repository->controller.add(one);
    repository->controller.add(one);
    repository->controller.addError(std::runtime_error("ignored"));
    VehicleHealth two;
    two.systemId = 2;
    repository->controller.add(two);
    // Four additions give two states: the second copy of one equals what is held, and the error is
    // ignored.
    EXPECT_EQ(emitted, 2);
    ASSERT_NE(bloc.state().of(1), nullptr);
    EXPECT_EQ(*bloc.state().of(1), one);
    // Vehicle two has no pre-arm value and no report, yet it gets an entry. Only a system id that
    // was not reported, such as 3, gives null.
    EXPECT_NE(bloc.state().of(2), nullptr);
    EXPECT_EQ(bloc.state().of(3), nullptr);
    EXPECT_TRUE(bloc.state().available);
}

TEST(VehicleHealthBloc, AFailedSubscriptionMarksHealthUnavailable) {
    auto repository = std::make_shared<FakeHealthRepository>();
    repository->failure = Failure::unsupported(QStringLiteral("no sysHealth"));
    VehicleHealthBloc bloc(repository);
    // The failure was set above, before this request runs, so the first watch call already meets
    // it.
    bloc.add(VehicleHealthSubscriptionRequested{});
    runPostedEvents();
    EXPECT_FALSE(bloc.state().available);
    EXPECT_TRUE(bloc.state().vehicles.empty());
    // Without health every vehicle reads unknown, unless armed.
    EXPECT_EQ(watchArmingReadiness(&bloc, test::px4Vehicle()), ArmingReadiness::unknown);
}

}  // namespace
