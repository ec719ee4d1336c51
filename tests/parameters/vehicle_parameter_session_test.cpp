#include <gtest/gtest.h>

#include "../core/event_loop.h"
#include "parameters/vehicle_parameter_repository.h"
#include "parameters/vehicle_parameter_session.h"
#include "printers.h"

namespace kestrix {
namespace {

// One complete snapshot; writes kept as sent except for names listed as refused.
class FakeRepository final : public VehicleParameterRepository {
  public:
    Result<Stream<ParameterSet>> syncParameters(int, int) override {
        ++downloads;
        controllers.push_back(std::make_unique<StreamController<ParameterSet>>());
        controllers.back()->add(set);
        return controllers.back()->stream();
    }
    QCoro::Task<Result<double>> writeParameter(QString name, int, int, ParameterType, double value) override {
        written.push_back(name);
        if (refused.contains(name)) co_return fail(Failure::parameterMismatch("kept", name, value, 5));
        co_return value;
    }
    QCoro::Task<Result<VehicleIdentity>> getIdentity(int, int) override {
        co_return VehicleIdentity{.systemId = 1, .autopilot = AutopilotKind::px4, .vehicleType = 2,
                                  .firmwareVersion = "1.14.0", .customVersion = std::nullopt,
                                  .customVersionText = std::nullopt};
    }
    ParameterSet set{ParameterValues{{"A", 1}, {"B", 2}, {"C", 3}},
                     {{"A", ParameterType::int32}, {"B", ParameterType::real32}, {"C", ParameterType::int8}},
                     3, 3, ParameterSyncStatus::complete};
    QSet<QString> refused;
    std::vector<QString> written;
    int downloads = 0;
    std::vector<std::unique_ptr<StreamController<ParameterSet>>> controllers;
};

class VehicleParameterSessionTest : public ::testing::Test {
  protected:
    VehicleParameterSessionTest() {
        session.start();
        runPostedEvents();
    }
    std::shared_ptr<FakeRepository> repository = std::make_shared<FakeRepository>();
    VehicleParameterSession session{VehicleTarget{1, 1, AutopilotKind::px4, {}}, false,
                                    std::make_shared<SyncVehicleParameters>(repository),
                                    std::make_shared<GetVehicleIdentity>(repository),
                                    std::make_shared<WriteVehicleParameter>(repository)};
};

TEST_F(VehicleParameterSessionTest, EditsFollowTheSetupRules) {
    ASSERT_EQ(session.setupState().status, VehicleConfigStatus::ready);
    EXPECT_EQ(session.setupState().identity->firmwareVersion, "1.14.0");
    session.parameterEdited("B", 2.5);
    session.parameterEdited("A", 7);
    session.parameterEdited("B", 3.5);  // keeps its first place
    session.parameterEdited("NOPE", 1);
    EXPECT_EQ(session.setupState().pending.entries(),
              (std::vector<ParameterValues::Entry>{{"B", 3.5}, {"A", 7}}));
    session.parameterEdited("A", 1.2);  // the vehicle's value again (integer): no edit
    EXPECT_EQ(session.setupState().pending, (ParameterValues{{"B", 3.5}}));
    session.refreshRequested();  // edits pending: no download
    EXPECT_EQ(repository->downloads, 1);
    session.setArmed(true);
    session.parameterEdited("C", 9);
    EXPECT_FALSE(session.setupState().pending.contains("C"));
}

TEST_F(VehicleParameterSessionTest, ApplyWritesInOrderAndStopsAtTheFirstRefusal) {
    session.parameterEditsLoaded(ParameterValues{{"C", 4}, {"A", 8}, {"B", 9}});
    repository->refused = {"A"};
    const auto failure = QCoro::waitFor(session.apply());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, FailureKind::ParameterMismatch);
    EXPECT_EQ(repository->written, (std::vector<QString>{"C", "A"}));
    EXPECT_EQ(session.setupState().pending, (ParameterValues{{"A", 8}, {"B", 9}}));
    EXPECT_EQ(session.setupState().params["C"], 4);
    EXPECT_EQ(session.setupState().fieldMark("A"), FieldMark::failed);
    EXPECT_FALSE(session.setupState().applying);

    repository->refused.clear();
    EXPECT_FALSE(QCoro::waitFor(session.apply()));
    EXPECT_TRUE(session.setupState().pending.isEmpty());
    EXPECT_EQ(session.setupState().fieldMark("A"), FieldMark::none);
}

}  // namespace
}  // namespace kestrix
