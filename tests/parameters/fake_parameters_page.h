/*
 * Lets the parameters state holder and page run without storage, network or vehicle. The
 * repository fakes draw their delays from a shared FakeClock, so intermediate states such as a
 * running save can be observed. They hold the clock by reference, so it must outlive them and
 * their unfinished tasks. The setup fake instead keeps one current state and publishes each change
 * to its listeners synchronously.
 */
#pragma once

// In-memory repositories and a vehicle-setup stand-in for the parameters state holder and page.

#include <QSet>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "core/fake_clock.h"
#include "parameters/parameter_favorites_repository.h"
#include "parameters/parameter_metadata_repository.h"
#include "parameters/parameter_setup_source.h"
#include "parameters/vehicle_maintenance_repository.h"

namespace kestrix::test {

using namespace std::chrono_literals;

class FakeFavoritesRepository final : public ParameterFavoritesRepository {
  public:
    explicit FakeFavoritesRepository(FakeClock& clock) : _clock(clock) {}
    QCoro::Task<Result<QSet<QString>>> load(AutopilotKind kind) override {
        // Nothing is awaited on either path, so loading finishes without the clock moving.
        if (failLoad) co_return fail(Failure::unknownNative("讀取參數 Favorites 失敗：x"));
        // An autopilot kind that was never saved gives an empty set, and the lookup adds no entry.
        co_return stored.value(static_cast<int>(kind));
    }
    // The names are taken by value because the coroutine still needs them after its sleep, when a
    // caller's set might be gone.
    QCoro::Task<Result<void>> save(AutopilotKind kind, QSet<QString> names) override {
        // Both the log and the stored set change only after these 100 ms, so a check made earlier
        // sees the old state.
        co_await _clock.sleep(100ms);
        // Must stay before the next line, which moves the names away.
        saves.push_back(names);
        stored[static_cast<int>(kind)] = std::move(names);
        co_return Result<void>{};
    }
    QHash<int, QSet<QString>> stored;
    std::vector<QSet<QString>> saves;
    bool failLoad = false;

  private:
    FakeClock& _clock;
};

class FakeMaintenanceRepository final : public VehicleMaintenanceRepository {
  public:
    explicit FakeMaintenanceRepository(FakeClock& clock) : _clock(clock) {}
    QCoro::Task<Result<void>> reboot(VehicleTarget) override {
        // Counted before the sleep, so the number covers commands still running. The outcome is
        // read after it, so a test can still change it during that second.
        ++reboots;
        co_await _clock.sleep(1000ms);
        co_return outcome;
    }
    QCoro::Task<Result<void>> resetParametersToDefaults(VehicleTarget) override {
        ++resets;
        co_await _clock.sleep(1000ms);
        co_return outcome;
    }
    // Completes at once and is not counted, whatever outcome is planted.
    QCoro::Task<Result<void>> setRcCalibrating(VehicleTarget, bool) override { co_return Result<void>{}; }
    Result<void> outcome;
    int reboots = 0;
    int resets = 0;

  private:
    FakeClock& _clock;
};

// Answers after a second; reports 42 % on the way.
class FakeMetadataRepository final : public ParameterMetadataRepository {
  public:
    explicit FakeMetadataRepository(FakeClock& clock) : _clock(clock) {}
    QCoro::Task<Result<ParameterMetadata>> load(ParameterMetadataKind kind, Progress onProgress,
                                                VehicleTarget) override {
        kinds.push_back(kind);
        co_await _clock.sleep(500ms);
        // Sent halfway, at 500 of 1000 ms, as a fraction: 0.42 for 42 %. An empty callback is
        // allowed and skipped.
        if (onProgress) onProgress(0.42);
        co_await _clock.sleep(500ms);
        co_return answer;
    }
    Result<ParameterMetadata> answer = ParameterMetadata();
    std::vector<ParameterMetadataKind> kinds;

  private:
    FakeClock& _clock;
};

// Vehicle setup as far as the parameters page needs it: pending edits by the setup rules.
class FakeParameterSetup final : public ParameterSetupSource {
  public:
    const ParameterSetupState& setupState() const override { return _controller.state; }
    Stream<ParameterSetupState> setupStates() const override { return _controller.stream.stream(); }
    void set(ParameterSetupState state) {
        // Stored before it is published: listeners run inside add and may read setupState() there,
        // which must already show the new state.
        _controller.state = std::move(state);
        _controller.stream.add(_controller.state);
    }
    void parameterEdited(const QString& name, double value) override {
        // Logged before the checks, so an edit that is then ignored still appears here.
        edits.push_back({name, value});
        ParameterSetupState next = setupState();
        // Without permission to edit, or for a name the vehicle does not have, nothing changes and
        // no state is published.
        if (!next.canEdit() || !next.params.has(name)) return;
        // Only the pending edits change; the vehicle's own values in params stay as they are.
        next.pending.set(name, value);
        set(std::move(next));
    }
    void parameterEditsLoaded(const ParameterValues& values) override {
        loaded.push_back(values);
        ParameterSetupState next = setupState();
        if (!next.canEdit() || values.isEmpty()) return;
        // Unknown names are skipped one by one and the rest is published as a single change: three
        // values with one unknown give two pending edits and one event.
        for (const auto& [name, value] : values) {
            if (next.params.has(name)) next.pending.set(name, value);
        }
        set(std::move(next));
    }
    // This report and the two calls below are only recorded; the setup state does not react to
    // them.
    void rebootParamsKnown(const QSet<QString>& names) override { rebootParams.push_back(names); }
    void rebooted() override { ++rebootedCount; }
    void refreshRequested() override { ++refreshCount; }

    std::vector<std::pair<QString, double>> edits;
    std::vector<ParameterValues> loaded;
    std::vector<QSet<QString>> rebootParams;
    int rebootedCount = 0;
    int refreshCount = 0;

  private:
    struct Controller {
        ParameterSetupState state;
        StreamController<ParameterSetupState> stream{StreamOptions{.broadcast = true, .sync = true}};
    };
    Controller _controller;
};

}  // namespace kestrix::test
