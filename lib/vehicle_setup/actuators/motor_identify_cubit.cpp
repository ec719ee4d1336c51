/*
 * Spins the motor outputs one after another and records where the operator sees each one turn.
 * spin() commands the current motor, a timer repeats it, and choose() or skip() goes through
 * advance(), which stops that motor, moves the step on and spins the next. A refusing reply, a
 * failed send, arming or stop() ends the run through stopWith(). The state's phase governs it all:
 * once it leaves spinning, spin() sends nothing more.
 */
#include "vehicle_setup/actuators/motor_identify_cubit.h"

#include <algorithm>

namespace kestrix {

namespace {

MotorIdentifyState initialState(const MotorOutputs& outputs, std::vector<int> positions) {
    MotorIdentifyState state;
    for (const auto& entry : outputs) state.order.push_back(entry.first);
    std::ranges::sort(state.order);
    state.positions = std::move(positions);
    return state;
}

}  // namespace

std::optional<int> MotorIdentifyState::current() const {
    if (step < 0 || step >= static_cast<int>(order.size())) return std::nullopt;
    return order[static_cast<std::size_t>(step)];
}

std::vector<int> MotorIdentifyState::available() const {
    std::vector<int> out;
    for (int position : positions) {
        if (std::ranges::find(observed, position, &MotorObservations::value_type::second) == observed.end()) {
            out.push_back(position);
        }
    }
    return out;
}

// The base is initialised first, so initialState() reads outputs before it is moved into _outputs.
MotorIdentifyCubit::MotorIdentifyCubit(MotorOutputs outputs, std::vector<int> positions,
                                       std::shared_ptr<ActuatorTestRepository> repository, VehicleTarget target,
                                       Clock& clock)
    : Cubit(initialState(outputs, std::move(positions))),
      _outputs(std::move(outputs)),
      _repository(std::move(repository)),
      _target(std::move(target)),
      _clock(clock) {
    if (auto replies = _repository->watchReplies(_target)) {
        _replies = replies->listen(
            [this](const ActuatorTestReply& reply) {
                // A refusal that arrives after the run has ended must not overwrite its final
                // state.
                if (reply.outcome != ActuatorTestOutcome::accepted && state().phase == IdentifyPhase::spinning) {
                    stopWith(reply.outcome, std::nullopt);
                }
            },
            [](std::exception_ptr) {});
    }
    _keepAlive = _clock.periodic(kKeepAlivePeriod, [this] { spin(); });
    // Starts the first motor without waiting for the timer.
    spin();
}

MotorIdentifyCubit::~MotorIdentifyCubit() { close(); }

void MotorIdentifyCubit::close() {
    if (isClosed()) return;
    // The timer goes first so that no tick spins the motor again after the stop command. A second
    // call, as from the destructor, has already returned at isClosed().
    _keepAlive.cancel();
    if (state().phase == IdentifyPhase::spinning) stopCurrent();
    if (_replies) _replies->cancel();
    Cubit::close();
}

void MotorIdentifyCubit::spin() {
    const auto motor = state().current();
    if (isClosed() || !motor || state().phase != IdentifyPhase::spinning) return;
    auto sent = _repository->send(
        _target, ActuatorTestCommand{ActuatorTestKind::motor, *motor, kThrottle,
                                     std::chrono::duration_cast<std::chrono::microseconds>(kCommandDuration)});
    // A motor that was told to spin but cannot be kept alive or stopped must not be left to
    // the operator's guess: end the run.
    if (!sent) stopWith(std::nullopt, sent.error());
}

void MotorIdentifyCubit::stopCurrent() {
    if (auto motor = state().current()) {
        (void)_repository->send(_target, ActuatorTestCommand{ActuatorTestKind::motor, *motor, 0.0, {}});
    }
}

void MotorIdentifyCubit::stopWith(std::optional<ActuatorTestOutcome> refusal, std::optional<Failure> failure) {
    stopCurrent();
    auto next = state();
    next.phase = IdentifyPhase::stopped;
    next.refusal = refusal;
    next.failure = std::move(failure);
    emitState(std::move(next));
}

void MotorIdentifyCubit::choose(int position) {
    const auto motor = state().current();
    if (!motor || state().phase != IdentifyPhase::spinning) return;
    const auto available = state().available();
    // A position already clicked is turned away, so two motors cannot be given the same one.
    if (std::ranges::find(available, position) == available.end()) return;
    auto observed = state().observed;
    observed.emplace_back(*motor, position);
    advance(std::move(observed));
}

// Records nothing, so the position stays open for a later motor and this output gets no edit.
void MotorIdentifyCubit::skip() {
    if (state().phase == IdentifyPhase::spinning) advance(state().observed);
}

void MotorIdentifyCubit::advance(MotorObservations observed) {
    // Must come before the new state: stopCurrent() reads the current step, so after emitState()
    // it would address the next motor and this one would get no stop command.
    stopCurrent();
    auto next = state();
    next.step += 1;
    next.observed = std::move(observed);
    // With four motors the step after the last is 4, the phase becomes done and the spin() below
    // returns without sending.
    if (next.step >= static_cast<int>(next.order.size())) next.phase = IdentifyPhase::done;
    emitState(std::move(next));
    spin();
}

void MotorIdentifyCubit::stop() {
    if (state().phase == IdentifyPhase::spinning) stopWith(std::nullopt, std::nullopt);
}

void MotorIdentifyCubit::armedChanged(bool armed) {
    if (armed && state().phase == IdentifyPhase::spinning) stopWith(std::nullopt, std::nullopt);
}

MotorAssignmentEdits MotorIdentifyCubit::edits() const { return motorAssignmentEdits(_outputs, state().observed); }

bool MotorIdentifyCubit::editsAreOneToOne() const { return assignmentIsOneToOne(_outputs, edits()); }

}  // namespace kestrix
