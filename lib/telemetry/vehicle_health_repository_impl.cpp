/*
 * Merges two per-vehicle feeds, system status and autopilot events, into one stream of
 * VehicleHealth. watch() obtains the sources, builds a HealthMerge and hands it on together with
 * the stream it returns. Once that stream has a listener, the merge subscribes to the sources and
 * keeps the latest report of each kind under its system id. publish() then composes a whole
 * VehicleHealth from the stored reports, so a report of one kind never erases what another kind
 * said.
 */
#include "telemetry/vehicle_health_repository_impl.h"

#include <map>
#include <optional>

#include "core/map_transport_error.h"
#include "telemetry/failure_stream.h"
#include "telemetry/px4_arming_checks.h"

namespace kestrix {

namespace {

constexpr std::uint32_t kPrearmCheckBit = 1U << 28;

// The merge of one watch: the last report of each kind per vehicle, and the subscriptions to
// the sources while the merged stream has listeners.
class HealthMerge {
  public:
    // The handlers capture this, so the merge must stay alive and in place as long as the
    // controller can call them.
    HealthMerge(Stream<SysHealthModel> statuses, std::optional<Stream<AutopilotEventModel>> events)
        : _statuses(std::move(statuses)), _events(std::move(events)) {
        _output.setOnListen([this] { start(); });
        _output.setOnCancel([this] { stop(); });
    }

    Stream<VehicleHealth> stream() const { return _output.stream(); }

  private:
    void start() {
        auto onError = [this](std::exception_ptr error) { _output.addError(std::move(error)); };
        _statusSubscription = _statuses.listen(
            [this](const SysHealthModel& status) {
                _status.insert_or_assign(status.systemId, status);
                publish(status.systemId);
            },
            onError);
        if (_events) {
            _eventSubscription =
                _events->listen([this](const AutopilotEventModel& event) { onEvent(event); }, onError);
        }
    }

    // A later watch() call builds a new merge, so reports kept here do not carry over to it.
    void stop() {
        _statusSubscription.cancel();
        _eventSubscription.cancel();
        _output.close();
    }

    void onEvent(const AutopilotEventModel& event) {
        if (auto arming = px4_arming_checks::armingSummary(event)) {
            _arming.insert_or_assign(event.systemId, *arming);
        } else if (auto health = px4_arming_checks::healthSummary(event)) {
            _health.insert_or_assign(event.systemId, *health);
        } else {
            // An event that is neither summary changes nothing stored, so nothing is published for
            // it.
            return;
        }
        publish(event.systemId);
    }

    void publish(int systemId) {
        VehicleHealth health;
        health.systemId = systemId;
        if (auto status = _status.find(systemId); status != _status.end()) {
            // The same bit is read in two masks: present tells whether the check is reported,
            // health whether it passed. Without it in present, prearmPassed keeps its default, so
            // an unreported check is not taken for a failed one.
            if (status->second.present & kPrearmCheckBit) {
                health.prearmPassed = (status->second.health & kPrearmCheckBit) != 0;
            }
            health.unhealthySensors = status->second.unhealthySensors();
        }
        // A health summary that comes first is stored and joins the report once an arming summary
        // arrives.
        if (auto arming = _arming.find(systemId); arming != _arming.end()) {
            auto summary = _health.find(systemId);
            health.armingReport = px4_arming_checks::report(
                arming->second,
                summary == _health.end() ? std::nullopt : std::optional<Px4HealthSummary>(summary->second));
        }
        _output.add(health);
    }

    Stream<SysHealthModel> _statuses;
    std::optional<Stream<AutopilotEventModel>> _events;
    StreamController<VehicleHealth> _output{StreamOptions{.broadcast = true, .sync = true}};
    std::map<int, SysHealthModel> _status;
    std::map<int, Px4ArmingSummary> _arming;
    std::map<int, Px4HealthSummary> _health;
    // Last: their handlers use the members above.
    Subscription _statusSubscription;
    Subscription _eventSubscription;
};

}  // namespace

VehicleHealthRepositoryImpl::VehicleHealthRepositoryImpl(SysHealthLookup sysHealth, EventLookup events)
    : _sysHealth(std::move(sysHealth)), _events(std::move(events)) {}

Result<Stream<VehicleHealth>> VehicleHealthRepositoryImpl::watch() {
    Stream<SysHealthModel> statuses;
    try {
        statuses = _sysHealth()->updates();
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
    std::optional<Stream<AutopilotEventModel>> events;
    try {
        if (_events) events = _events()->events();
    } catch (...) {
        // No autopilot events: readiness comes from the pre-arm bit alone.
    }
    auto merge = std::make_shared<HealthMerge>(std::move(statuses), std::move(events));
    // Taken in a statement of its own: the next call moves merge away, and the order in which
    // arguments are evaluated is unspecified.
    Stream<VehicleHealth> merged = merge->stream();
    return withFailures(std::move(merged), std::move(merge));
}

}  // namespace kestrix
