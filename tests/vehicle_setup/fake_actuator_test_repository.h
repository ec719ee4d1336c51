#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "core/stream.h"
#include "vehicle_setup/actuators/actuator_test_repository.h"

namespace kestrix::test {

// The command that spins motor `index` at `value` for the half second a test step lasts.
inline ActuatorTestCommand run(int index, double value) {
    using namespace std::chrono_literals;
    return ActuatorTestCommand{ActuatorTestKind::motor, index, value, 500ms};
}
// The command that stops motor `index`.
inline ActuatorTestCommand stop(int index) { return ActuatorTestCommand{ActuatorTestKind::motor, index, 0.0, {}}; }

// Records every command with the time it went out; sends fail while `failure` is set.
class FakeActuatorTestRepository final : public ActuatorTestRepository {
  public:
    struct Sent {
        ActuatorTestCommand command;
        Clock::TimePoint at;
    };

    explicit FakeActuatorTestRepository(const Clock& clock) : _clock(clock) {}

    Result<void> send(const VehicleTarget&, const ActuatorTestCommand& command) override {
        if (failure && (!failOnly || failOnly(command))) return fail(*failure);
        sent.push_back({command, _clock.now()});
        return {};
    }
    Result<Stream<ActuatorTestReply>> watchReplies(const VehicleTarget&) override { return replies.stream(); }

    void reply(ActuatorTestOutcome outcome) { replies.add({1, outcome}); }
    std::vector<ActuatorTestCommand> commands() const {
        std::vector<ActuatorTestCommand> out;
        for (const auto& s : sent) out.push_back(s.command);
        return out;
    }

    // The commands sent after the first `count`.
    std::vector<ActuatorTestCommand> since(std::size_t count) const {
        auto all = commands();
        return std::vector(all.begin() + static_cast<std::ptrdiff_t>(count), all.end());
    }

    std::vector<Sent> sent;
    std::optional<Failure> failure;
    // When set, only the commands it picks fail.
    std::function<bool(const ActuatorTestCommand&)> failOnly;
    StreamController<ActuatorTestReply> replies{StreamOptions{.broadcast = true, .sync = true}};

  private:
    const Clock& _clock;
};

}  // namespace kestrix::test
