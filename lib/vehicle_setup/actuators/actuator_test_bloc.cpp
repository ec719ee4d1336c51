/*
 * Drives the motor test as a set of event handlers around one state. Slider events send a command
 * first and enter the motor in the state's values only if the send succeeded; the periodic timer
 * then repeats whatever those values hold. Failed sends, refusals, disabling and a real armed
 * report all end in stopAll, which sends stops and empties the values, and that also silences the
 * timer. For ArduPilot, armed reports are weighed against the time of the last spinning command.
 */
#include "vehicle_setup/actuators/actuator_test_bloc.h"

#include <algorithm>

namespace kestrix {

namespace {

ActuatorTestState initialState(bool armed) {
    ActuatorTestState state;
    state.armed = armed;
    return state;
}

ActuatorTestCommand stopCommand(int index) { return ActuatorTestCommand{ActuatorTestKind::motor, index, 0.0, {}}; }

}  // namespace

ActuatorTestBloc::ActuatorTestBloc(bool armed, std::vector<MotorGeometry> motors,
                                   std::shared_ptr<ActuatorTestRepository> repository, VehicleTarget target,
                                   Clock& clock)
    : Bloc(initialState(armed)),
      _motors(std::move(motors)),
      _repository(std::move(repository)),
      _target(std::move(target)),
      _clock(clock),
      _reportedArmed(armed) {
    on<ActuatorTestEnabled>(&ActuatorTestBloc::onEnabled);
    on<ActuatorTestMotorChanged>(&ActuatorTestBloc::onMotorChanged);
    on<ActuatorTestAllChanged>(&ActuatorTestBloc::onAllChanged);
    on<ActuatorTestStopAll>(&ActuatorTestBloc::onStopAll);
    on<ActuatorTestArmedChanged>(&ActuatorTestBloc::onArmedChanged);
    on<detail::ActuatorTestKeepAlive>(&ActuatorTestBloc::onKeepAlive);
    on<detail::ActuatorTestReplied>(&ActuatorTestBloc::onReplied);
    on<detail::ActuatorTestSelfArmWindowEnded>(&ActuatorTestBloc::onSelfArmWindowEnded);

    // Without replies refusals go unseen; the test itself still works.
    if (auto replies = _repository->watchReplies(_target)) {
        _replies = replies->listen([this](const ActuatorTestReply& reply) { add(detail::ActuatorTestReplied{reply}); },
                                   [](std::exception_ptr) {});
    }
    // The timer only queues an event; the sending happens in onKeepAlive. At 100 ms against a 500
    // ms spin, a few lost repeats in a row do not interrupt a motor.
    _keepAlive = _clock.periodic(kKeepAlivePeriod, [this] {
        if (state().anyRunning() && !isClosed()) add(detail::ActuatorTestKeepAlive{});
    });
}

ActuatorTestBloc::~ActuatorTestBloc() { close(); }

void ActuatorTestBloc::close() {
    // The destructor calls close again after an explicit close; the flag keeps the stops from
    // being sent twice.
    if (_closing) return;
    _closing = true;
    _keepAlive.cancel();
    _selfArmCheck.cancel();
    // The timers are cancelled first, so they queue no further events behind these stops.
    sendStops(runningMotors());
    if (_replies) _replies->cancel();
    Bloc::close();
}

bool ActuatorTestBloc::isArduPilot() const { return _target.autopilot == AutopilotKind::arduPilot; }

// Translates a motor number into the index the autopilot expects: a motor 3 with test order 2 is
// sent as 2 to ArduPilot and as 3 otherwise. An unknown motor gives none, and nothing is sent for
// it.
std::optional<int> ActuatorTestBloc::indexOf(int motor) const {
    auto it = std::ranges::find(_motors, motor, &MotorGeometry::number);
    if (it == _motors.end()) return std::nullopt;
    return isArduPilot() ? it->testOrder : it->number;
}

bool ActuatorTestBloc::sendMotor(int motor, double value, Emitter<ActuatorTestState>& emitter) {
    const auto index = indexOf(motor);
    if (!index) return false;
    // Values above 1 are cut to 1.0, and zero or less becomes a stop.
    const ActuatorTestCommand command =
        value > 0 ? ActuatorTestCommand{ActuatorTestKind::motor, *index, std::clamp(value, 0.0, 1.0),
                                        std::chrono::duration_cast<std::chrono::microseconds>(kCommandDuration)}
                  : stopCommand(*index);
    auto sent = _repository->send(_target, command);
    if (!sent) {
        auto next = emitter.state();
        next.failure = sent.error();
        emitter(std::move(next));
        return false;
    }
    // Stops do not count, so the self-arming window runs from the last command that asked for
    // spin.
    if (!command.isStop()) _lastSend = _clock.now();
    return true;
}

void ActuatorTestBloc::sendStops(const std::vector<int>& motors) {
    for (int motor : motors) {
        // A failed stop is ignored so that the remaining motors still get theirs.
        if (auto index = indexOf(motor)) (void)_repository->send(_target, stopCommand(*index));
    }
}

std::vector<int> ActuatorTestBloc::runningMotors() const {
    std::vector<int> motors;
    for (const auto& entry : state().values) motors.push_back(entry.first);
    return motors;
}

void ActuatorTestBloc::stopAll(Emitter<ActuatorTestState>& emitter, std::vector<int> alsoMaybeRunning) {
    auto motors = runningMotors();
    // Adds motors that were commanded but are not yet in the state, each only once.
    for (int motor : alsoMaybeRunning) {
        if (std::ranges::find(motors, motor) == motors.end()) motors.push_back(motor);
    }
    sendStops(motors);
    auto next = emitter.state();
    // Cleared even if a stop could not be sent: without repeats the motor's last command runs out
    // by itself.
    next.values.clear();
    next.allMotors = 0.0;
    emitter(std::move(next));
}

bool ActuatorTestBloc::selfArmed() const {
    return isArduPilot() && _lastSend && _clock.now() - *_lastSend < kSelfArmWindow;
}

// When the window closes the armed report counts again: ArduPilot that stays armed after its
// test is treated as any armed vehicle.
void ActuatorTestBloc::scheduleSelfArmCheck() {
    if (!_lastSend) return;
    // With the last send 500 ms ago, 1500 ms are left. The lower bound of zero covers a window
    // that has already passed.
    const auto left =
        std::chrono::duration_cast<Clock::Duration>(*_lastSend + kSelfArmWindow - _clock.now());
    _selfArmCheck = _clock.singleShot(std::max(left, Clock::Duration::zero()), [this] {
        if (!isClosed()) add(detail::ActuatorTestSelfArmWindowEnded{});
    });
}

void ActuatorTestBloc::onEnabled(const ActuatorTestEnabled& event, Emitter<ActuatorTestState> emitter) {
    // Stops come before the copy below, because stopAll emits a state with empty values and an
    // earlier copy would bring the old ones back.
    if (!event.enabled) stopAll(emitter);
    auto next = emitter.state();
    next.enabled = event.enabled;
    next.refusal.reset();
    next.failure.reset();
    emitter(std::move(next));
}

void ActuatorTestBloc::onMotorChanged(const ActuatorTestMotorChanged& event, Emitter<ActuatorTestState> emitter) {
    if (!state().enabled || state().armed) return;
    // Works on a copy: entries are erased while looping, and the state must keep the old motors
    // until the new command has gone out.
    MotorValues values = state().values;
    // The other motors are stopped before the new one starts. With motor 1 turning and motor 2
    // asked for, the stop for 1 goes out first.
    if (isArduPilot() && event.value > 0) {
        for (auto it = values.begin(); it != values.end();) {
            if (it->first == event.motor) {
                ++it;
                continue;
            }
            sendMotor(it->first, 0.0, emitter);
            it = values.erase(it);
        }
    }
    if (!sendMotor(event.motor, event.value, emitter)) {
        // Nothing may keep turning on its own last command: stop whatever ran before.
        stopAll(emitter);
        return;
    }
    auto known = std::ranges::find(values, event.motor, &MotorValues::value_type::first);
    if (event.value <= 0) {
        if (known != values.end()) values.erase(known);
    } else if (known != values.end()) {
        known->second = event.value;
    } else {
        values.emplace_back(event.motor, event.value);
    }
    auto next = emitter.state();
    next.values = std::move(values);
    emitter(std::move(next));
}

void ActuatorTestBloc::onAllChanged(const ActuatorTestAllChanged& event, Emitter<ActuatorTestState> emitter) {
    if (!state().enabled || state().armed || isArduPilot()) return;
    // These motors are not in the state yet, so stopAll would not know them. If motor 3 of 4
    // fails, 1 and 2 are stopped through this list.
    std::vector<int> sent;
    for (const auto& motor : _motors) {
        if (!sendMotor(motor.number, event.value, emitter)) {
            // Those commanded just now may be running too.
            stopAll(emitter, sent);
            return;
        }
        sent.push_back(motor.number);
    }
    auto next = emitter.state();
    next.values.clear();
    // At zero the list stays empty, which ends the repeats.
    if (event.value > 0) {
        for (const auto& motor : _motors) next.values.emplace_back(motor.number, event.value);
    }
    next.allMotors = event.value;
    emitter(std::move(next));
}

void ActuatorTestBloc::onStopAll(const ActuatorTestStopAll&, Emitter<ActuatorTestState> emitter) { stopAll(emitter); }

void ActuatorTestBloc::onArmedChanged(const ActuatorTestArmedChanged& event, Emitter<ActuatorTestState> emitter) {
    // Stored before the early return, since onSelfArmWindowEnded needs the report that the state
    // has not taken over.
    _reportedArmed = event.armed;
    // The state stays unarmed here, so the running test goes on until the window check.
    if (event.armed && selfArmed()) {
        scheduleSelfArmCheck();
        return;
    }
    _selfArmCheck.cancel();
    if (event.armed) stopAll(emitter);
    auto next = emitter.state();
    next.armed = event.armed;
    emitter(std::move(next));
}

void ActuatorTestBloc::onSelfArmWindowEnded(const detail::ActuatorTestSelfArmWindowEnded&,
                                            Emitter<ActuatorTestState> emitter) {
    // Nothing to do if the vehicle has disarmed since, or the state already shows it as armed.
    if (!_reportedArmed || state().armed) return;
    if (selfArmed()) {
        // A newer send keeps the window open.
        scheduleSelfArmCheck();
        return;
    }
    stopAll(emitter);
    auto next = emitter.state();
    next.armed = true;
    emitter(std::move(next));
}

void ActuatorTestBloc::onKeepAlive(const detail::ActuatorTestKeepAlive&, Emitter<ActuatorTestState> emitter) {
    // The state may have changed between the timer queueing the event and this handler running.
    if (!state().enabled || state().armed) {
        stopAll(emitter);
        return;
    }
    // Loops over a copy, because a failed send and stopAll both emit a new state during the loop.
    for (const auto& [motor, value] : MotorValues(state().values)) {
        if (!sendMotor(motor, value, emitter)) {
            stopAll(emitter);
            return;
        }
    }
}

void ActuatorTestBloc::onReplied(const detail::ActuatorTestReplied& event, Emitter<ActuatorTestState> emitter) {
    if (event.reply.outcome == ActuatorTestOutcome::accepted) {
        // Emits only when there is an old refusal to clear, so ordinary replies to the repeats
        // cause no state change.
        if (state().refusal) {
            auto next = emitter.state();
            next.refusal.reset();
            emitter(std::move(next));
        }
        return;
    }
    // Any outcome but accepted stops all running motors. The refusal is then set on the state
    // stopAll emitted, so the cleared values are kept.
    stopAll(emitter);
    auto next = emitter.state();
    next.refusal = event.reply.outcome;
    emitter(std::move(next));
}

}  // namespace kestrix
