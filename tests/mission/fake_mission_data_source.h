#pragma once

#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "core/fake_clock.h"
#include "mission/mission_data_source.h"

namespace kestrix::test {

// A vehicle on the far side of the mission data source. Each call is recorded at once and
// completes `latency` later on the fake clock (the time the vehicle takes to accept), with
// `error` thrown when one is set. Without latency calls complete without suspending.
class FakeMissionDataSource final : public MissionDataSource {
public:
    struct Call {
        std::string operation;  // "upload", "uploadRecon", "download", "clear"
        bool isArduPilot = false;
        int linkId = 0;
        int systemId = 0;
        MissionPlan plan;
        ReconMission recon;
    };

    explicit FakeMissionDataSource(Clock& clock) : _clock(clock) {}

    std::vector<Call> calls;
    Clock::Duration latency{0};
    std::exception_ptr error;
    MissionPlan vehicleMission;  // what a download returns

    QCoro::Task<void> uploadMission(bool isArduPilot, int linkId, MissionPlan plan, int systemId) override {
        calls.push_back({"upload", isArduPilot, linkId, systemId, std::move(plan), {}});
        co_await finish();
    }
    QCoro::Task<void> uploadReconMission(bool isArduPilot, int linkId, ReconMission recon, int systemId) override {
        calls.push_back({"uploadRecon", isArduPilot, linkId, systemId, {}, std::move(recon)});
        co_await finish();
    }
    QCoro::Task<MissionPlan> downloadMission(bool isArduPilot, int linkId, int systemId) override {
        calls.push_back({"download", isArduPilot, linkId, systemId, {}, {}});
        co_await finish();
        // A copy: QCoro's Task moves from an lvalue handed to co_return.
        co_return MissionPlan(vehicleMission);
    }
    QCoro::Task<void> clearVehicleMission(int linkId, int systemId) override {
        calls.push_back({"clear", false, linkId, systemId, {}, {}});
        co_await finish();
    }

private:
    QCoro::Task<void> finish() {
        if (latency.count() > 0) co_await _clock.sleep(latency);
        if (error) std::rethrow_exception(error);
    }

    Clock& _clock;
};

}  // namespace kestrix::test
