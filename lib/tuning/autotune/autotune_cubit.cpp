/*
 * Drives an autotune by sending the same request repeatedly and reading progress from the replies.
 * Starting subscribes to replies, sends the first request and then sets a periodic timer. Each
 * request raises the unanswered count and each reply taken while running resets it. A refusal, a
 * reported failure, an unusable progress, a failed send or too long a silence ends the tune
 * through one failure path that stops the timer.
 */
#include "tuning/autotune/autotune_cubit.h"

namespace kestrix {

namespace {

// Lower bounds are inclusive: 19 is still initializing and 20 is roll. From 80 on only 95 and 100
// have their own phase, so 94 and 97 are both inProgress.
std::optional<AutotunePhase> phaseOf(int progress) {
    if (progress < 0 || progress > 100) return std::nullopt;
    if (progress < 20) return AutotunePhase::initializing;
    if (progress < 40) return AutotunePhase::roll;
    if (progress < 60) return AutotunePhase::pitch;
    if (progress < 80) return AutotunePhase::yaw;
    if (progress == 95) return AutotunePhase::waitForDisarm;
    if (progress == 100) return AutotunePhase::succeeded;
    return AutotunePhase::inProgress;
}

}  // namespace

AutotuneCubit::AutotuneCubit(std::shared_ptr<TuningTelemetryRepository> repository, VehicleTarget target,
                             Clock& clock)
    : Cubit(AutotuneState{}), _repository(std::move(repository)), _target(std::move(target)), _clock(clock) {}

// The timer and reply callbacks capture this object, so they are cancelled before its members go.
// After an explicit close this runs a second time, so every step in it must bear repeating.
AutotuneCubit::~AutotuneCubit() { close(); }

void AutotuneCubit::start() {
    if (isClosed() || state().status == AutotuneStatus::running) return;
    // One subscription serves later tunes too. If watching fails it stays empty, and the next
    // start tries again.
    if (!_replies) {
        auto replies = _repository->watchAutotune(_target);
        if (!replies) {
            failWith(AutotuneFailureReason::notSent, replies.error());
            return;
        }
        _replies = replies->listen([this](const AutotuneReply& reply) { onReply(reply); });
    }
    _unanswered = 0;
    // Running is announced only after the first request went out, and a failed send has already
    // emitted the failure.
    if (!sendRequest()) return;
    emitState(AutotuneState::running());
    _tick = _clock.periodic(kPollInterval, [this] { onTick(); });
}

void AutotuneCubit::close() {
    _tick.cancel();
    if (_replies) _replies->cancel();
    Cubit::close();
}

bool AutotuneCubit::sendRequest() {
    auto sent = _repository->requestAutotune(_target);
    if (!sent) {
        failWith(AutotuneFailureReason::notSent, sent.error());
        return false;
    }
    ++_unanswered;
    return true;
}

void AutotuneCubit::onTick() {
    if (isClosed() || state().status != AutotuneStatus::running) return;
    // With no reply at all, requests go out at 0, 1, 2, 3 and 4 seconds. The tick at 5 seconds
    // finds a count of 5 and gives up.
    if (_unanswered < kMaxUnanswered) {
        sendRequest();
    } else {
        failWith(AutotuneFailureReason::noReply);
    }
}

void AutotuneCubit::onReply(const AutotuneReply& reply) {
    if (isClosed() || state().status != AutotuneStatus::running) return;
    // Any reply counts as a sign of life, even one without progress, which leaves the shown phase
    // as it was.
    _unanswered = 0;
    switch (reply.outcome) {
        case AutotuneOutcome::refused:
            failWith(AutotuneFailureReason::refused);
            return;
        case AutotuneOutcome::failed:
            failWith(AutotuneFailureReason::vehicleFailed);
            return;
        case AutotuneOutcome::running:
            break;
    }
    if (!reply.progress) return;
    const int progress = *reply.progress;
    const auto phase = phaseOf(progress);
    if (!phase) {
        failWith(AutotuneFailureReason::unknownProgress);
        return;
    }
    if (*phase == AutotunePhase::succeeded) {
        _tick.cancel();
        emitState(AutotuneState::succeeded());
        return;
    }
    emitState(AutotuneState::running(phase, progress));
}

void AutotuneCubit::failWith(AutotuneFailureReason reason, std::optional<Failure> failure) {
    _tick.cancel();
    const AutotuneState& before = state();
    emitState(AutotuneState::failed(before.phase, before.progress, reason, std::move(failure)));
}

}  // namespace kestrix
