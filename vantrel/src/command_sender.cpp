/*
 * Takes each request from its first transmission to its final answer. start() sends the first step
 * and stores the request, onAck() moves it to the next step or ends it, and poll() resends or
 * times out whatever is overdue, so it has to be called regularly. They all work on one list kept
 * in start order, which decides the request an acknowledgement belongs to. Results are returned to
 * the caller to report, time is passed in, and nothing here locks, so calls must not overlap.
 */
#include "command_sender.h"

#include <algorithm>

#include "mavlink/enums.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {
// MAVLink's value for a progress that is not known.
constexpr std::uint8_t kNoProgress = 255;
}

// The first group passes through as a number, which relies on the interface's result codes having
// the same values as MAV_RESULT.
std::int32_t commandResultOf(std::uint8_t mavResult) {
    switch (mavResult) {
        case mav::MavResult::ACCEPTED:
        case mav::MavResult::TEMPORARILY_REJECTED:
        case mav::MavResult::DENIED:
        case mav::MavResult::UNSUPPORTED:
        case mav::MavResult::FAILED:
        case mav::MavResult::IN_PROGRESS:
        case mav::MavResult::CANCELLED:
            return mavResult;
        // The vehicle cannot take the command in the form it was sent.
        case mav::MavResult::COMMAND_LONG_ONLY:
        case mav::MavResult::COMMAND_INT_ONLY:
        case mav::MavResult::COMMAND_UNSUPPORTED_MAV_FRAME:
            return KESTRIX_RESULT_UNSUPPORTED;
        default:
            return KESTRIX_RESULT_UNKNOWN;
    }
}

CommandSender::CommandSender(MessageSink& sink, std::uint8_t ourSystem, std::uint8_t ourComponent, Settings settings)
    : _sink(sink), _ourSystem(ourSystem), _ourComponent(ourComponent), _settings(settings) {}

std::optional<std::int32_t> CommandSender::waitingFor(VehicleKey vehicle) const {
    for (const Pending& pending : _requests) {
        if (pending.request.tracked && pending.target.key() == vehicle) {
            return pending.request.commandType;
        }
    }
    return std::nullopt;
}

void CommandSender::start(const CommandTarget& target, CommandRequest request, TimePoint now) {
    // Keeps every stored request at one step or more, which supersede() and the lookups of the
    // current step rely on.
    if (request.steps.empty()) {
        return;
    }
    Pending pending;
    pending.target = target;
    pending.request = std::move(request);
    pending.deadline = now + _settings.retryTimeout;
    transmit(pending);
    _requests.push_back(std::move(pending));
}

// These requests end without an acknowledgement because their outcome is not reported anyway. The
// first step is compared even when the request has already moved on to a later one.
void CommandSender::supersede(VehicleKey vehicle, std::uint16_t command) {
    std::erase_if(_requests, [&](const Pending& p) {
        return p.target.key() == vehicle && p.request.commandType < 0 && p.request.steps.front().command == command;
    });
}

void CommandSender::transmit(const Pending& pending) {
    const CommandStep& step = pending.request.steps[pending.step];
    const Route route{pending.target.link, pending.target.system};
    if (step.useInt) {
        _sink.sendMessage(route, step.toInt(pending.target.system, pending.target.component));
    } else {
        // Counts 0, 1, 2 over three attempts, capped at 255 because the field is one byte.
        // COMMAND_INT has no such field, so its repeats are identical.
        const auto confirmation = static_cast<std::uint8_t>(std::min(pending.attempt, 255));
        _sink.sendMessage(route, step.toLong(pending.target.system, pending.target.component, confirmation));
    }
}

void CommandSender::report(const Pending& pending, std::int32_t result, std::uint8_t progress,
                           std::vector<KestrixCommandAck>& out) const {
    if (pending.request.commandType < 0) {
        return;
    }
    KestrixCommandAck ack{};
    ack.request_id = pending.request.requestId;
    ack.vehicle = pending.target.id();
    ack.command = pending.request.commandType;
    ack.result = result;
    ack.progress = progress;
    out.push_back(ack);
}

std::vector<KestrixCommandAck> CommandSender::onAck(const CommandTarget& from, const mav::CommandAck& ack,
                                                    TimePoint now) {
    std::vector<KestrixCommandAck> out;
    if (!ackIsFor(ack, _ourSystem, _ourComponent)) {
        return out;
    }
    // Only the current step is compared, so a late second answer to a mode change finds no match
    // once the request has moved on to a different command.
    const auto it = std::find_if(_requests.begin(), _requests.end(), [&](const Pending& p) {
        return p.target.key() == from.key() && p.target.component == from.component &&
               p.request.steps[p.step].command == ack.command;
    });
    if (it == _requests.end()) {
        return out;
    }
    Pending& pending = *it;
    if (ack.result == mav::MavResult::IN_PROGRESS && pending.request.progressEnds) {
        // Reported before the erase, since pending refers to the element that is removed.
        report(pending, KESTRIX_RESULT_IN_PROGRESS, ack.progress, out);
        _requests.erase(it);
        return out;
    }
    if (ack.result == mav::MavResult::IN_PROGRESS) {
        // From now on poll() no longer resends. Each further IN_PROGRESS starts the longer
        // time-out again.
        pending.inProgress = true;
        pending.deadline = now + _settings.progressTimeout;
        report(pending, KESTRIX_RESULT_IN_PROGRESS, ack.progress, out);
        return out;
    }
    // With two steps, acceptance of step 0 moves on (1 < 2) and acceptance of step 1 falls through
    // to the report (2 < 2 is false). A refusal falls through at any step, and the remaining steps
    // are dropped.
    if (ack.result == mav::MavResult::ACCEPTED && pending.step + 1 < pending.request.steps.size()) {
        ++pending.step;
        // Each step has its own full set of attempts, and its confirmation starts from 0 again.
        pending.attempt = 0;
        pending.inProgress = false;
        pending.deadline = now + _settings.retryTimeout;
        transmit(pending);
        return out;
    }
    // A polled command's final acceptance carries its progress too (an autotune's 100 %).
    const bool keepsProgress = pending.request.progressEnds && ack.result == mav::MavResult::ACCEPTED;
    report(pending, commandResultOf(ack.result), keepsProgress ? ack.progress : kNoProgress, out);
    _requests.erase(it);
    return out;
}

std::vector<KestrixCommandAck> CommandSender::poll(TimePoint now) {
    std::vector<KestrixCommandAck> out;
    for (auto it = _requests.begin(); it != _requests.end();) {
        Pending& pending = *it;
        if (now < pending.deadline) {
            ++it;
            continue;
        }
        // With the default settings a silent vehicle is sent the command at 0, 1.5 and 3 s, and
        // the time-out is reported at 4.5 s. A request that is in progress or must not be repeated
        // times out at its first missed deadline.
        if (!pending.inProgress && pending.request.retransmit && pending.attempt + 1 < _settings.attempts) {
            ++pending.attempt;
            pending.deadline = now + _settings.retryTimeout;
            transmit(pending);
            ++it;
            continue;
        }
        report(pending, KESTRIX_RESULT_TIMEOUT, kNoProgress, out);
        it = _requests.erase(it);
    }
    return out;
}

// Unreported requests are removed too; report() adds nothing for them, so the result can be
// shorter than the number of requests ended.
std::vector<KestrixCommandAck> CommandSender::endVehicle(VehicleKey vehicle, std::int32_t result) {
    std::vector<KestrixCommandAck> out;
    for (auto it = _requests.begin(); it != _requests.end();) {
        if (it->target.key() == vehicle) {
            report(*it, result, kNoProgress, out);
            it = _requests.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

}  // namespace vantrel
