/*
 * Works in signed distances from `_next`, the number due next, so that gaps, repeats and restarts
 * can all be told apart in one 16-bit space that wraps. Input is first placed by its distance;
 * `release` then advances `_next` through whatever is held or lost, and `settle` comes last to
 * start, extend or end the round of requests. Retries and giving up happen only in `poll`, so it
 * has to be called regularly while a deadline is set. `_next` must be set before the private
 * helpers that measure distances run.
 */
#include "event_sequence.h"

#include <algorithm>

#include "mavlink/enums.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

// At most this many separate runs of missing events are requested at once.
constexpr int kMaxRunsPerRequest = 8;

}  // namespace

EventSequence::EventSequence(Route route, std::uint8_t component, std::uint8_t ourSystem, Settings settings)
    : _route(route), _component(component), _ourSystem(ourSystem), _settings(settings) {}

int EventSequence::distance(std::uint16_t sequence) const {
    // The subtraction wraps to 16 bits and is then read as signed: with `_next` at 65534, sequence
    // 1 gives 3 and sequence 65533 gives -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sequence - *_next));
}

bool EventSequence::isHeld(std::uint16_t sequence) const {
    return std::any_of(_held.begin(), _held.end(),
                       [&](const mav::Event& e) { return e.sequence == sequence; });
}

bool EventSequence::isLost(std::uint16_t sequence) const {
    return std::find(_lost.begin(), _lost.end(), sequence) != _lost.end();
}

bool EventSequence::isMissing(std::uint16_t sequence) const { return !isHeld(sequence) && !isLost(sequence); }

int EventSequence::knownEnd() const {
    int end = -1;
    for (const mav::Event& e : _held) {
        end = std::max(end, distance(e.sequence));
    }
    if (_announced) {
        end = std::max(end, distance(*_announced));
    }
    return end;
}

void EventSequence::deliver(const mav::Event& event, Events& out) {
    out.push_back(event);
    _next = static_cast<std::uint16_t>(event.sequence + 1);
}

// Held is checked before lost, so an event that did arrive is never skipped. On return `_next` is
// neither held nor lost, which is why a `knownEnd` of 0 or more means that at least `_next` is
// missing.
void EventSequence::release(Events& out) {
    for (;;) {
        const auto it = std::find_if(_held.begin(), _held.end(),
                                     [&](const mav::Event& e) { return e.sequence == *_next; });
        if (it != _held.end()) {
            const mav::Event event = *it;
            _held.erase(it);
            deliver(event, out);
        } else if (isLost(*_next)) {
            _next = static_cast<std::uint16_t>(*_next + 1);
        } else {
            break;
        }
    }
    std::erase_if(_lost, [&](std::uint16_t s) { return distance(s) < 0; });
    if (_announced && distance(*_announced) < 0) {
        _announced.reset();
    }
}

// The sort measures from the old `_next`, so that is replaced last. Clearing the deadline makes a
// following `settle` begin a fresh round with its own attempts.
void EventSequence::restartAt(std::uint16_t sequence, Events& out) {
    // What was held back still goes on, in order, with its gaps.
    std::sort(_held.begin(), _held.end(), [&](const mav::Event& a, const mav::Event& b) {
        return distance(a.sequence) < distance(b.sequence);
    });
    for (const mav::Event& e : _held) {
        out.push_back(e);
    }
    _held.clear();
    _lost.clear();
    _announced.reset();
    _deadline.reset();
    _attempts = 0;
    _requestedUpTo.reset();
    _next = sequence;
}

// One request goes out per run of missing numbers. With `_next` at 10 and 12 and 15 held, the end
// is 5 and the requests are 10 to 11 and 13 to 14.
void EventSequence::requestMissing(int fromDistance, TimePoint now, MessageSink& sink) {
    const int end = knownEnd();
    int runs = 0;
    for (int d = fromDistance; d <= end && runs < kMaxRunsPerRequest;) {
        const auto first = static_cast<std::uint16_t>(*_next + d);
        if (!isMissing(first)) {
            ++d;
            continue;
        }
        int last = d;
        while (last + 1 <= end && isMissing(static_cast<std::uint16_t>(*_next + last + 1))) {
            ++last;
        }
        mav::RequestEvent request;
        request.first_sequence = first;
        request.last_sequence = static_cast<std::uint16_t>(*_next + last);
        request.target_system = _route.system;
        request.target_component = _component;
        sink.sendMessage(_route, request);
        ++runs;
        d = last + 1;
    }
    // The span counts as asked for up to its end even if the run limit stopped the loop; a retry
    // scans from the front again.
    _requestedUpTo = static_cast<std::uint16_t>(*_next + end);
    _deadline = now + _settings.retry;
}

void EventSequence::settle(TimePoint now, MessageSink& sink) {
    const int end = knownEnd();
    if (end < 0) {  // nothing missing
        _deadline.reset();
        _attempts = 0;
        _requestedUpTo.reset();
        return;
    }
    if (!_deadline) {
        _attempts = 1;
        requestMissing(0, now, sink);
        return;
    }
    // New holes past what was asked for are asked for at once, within the same attempt.
    const int asked = _requestedUpTo ? distance(*_requestedUpTo) : -1;
    // If 10 to 12 was covered and 15 now arrives, `asked` is 2 and `end` is 5, so only 13 to 14 is
    // requested. This renews the deadline but leaves `_attempts` alone.
    if (asked < end) {
        requestMissing(std::max(asked + 1, 0), now, sink);
    }
}

std::vector<mav::Event> EventSequence::onEvent(const mav::Event& event, TimePoint now, MessageSink& sink) {
    Events out;
    if (!_next) {
        _next = event.sequence;
    }
    const int d = distance(event.sequence);
    if (d < -static_cast<int>(_settings.maxGap) || d > static_cast<int>(_settings.maxGap)) {
        restartAt(event.sequence, out);  // the sender started again, or too much is missing to ask for
    } else if (d < 0) {
        return out;  // already handed on
    }
    // Also true after a restart at this event, so it follows the held events that `restartAt` put
    // out.
    if (event.sequence == *_next) {
        deliver(event, out);
        release(out);
    } else if (!isHeld(event.sequence)) {
        _held.push_back(event);
        std::erase(_lost, event.sequence);
    }
    settle(now, sink);
    return out;
}

std::vector<mav::Event> EventSequence::onCurrentSequence(const mav::CurrentEventSequence& current,
                                                         TimePoint now, MessageSink& sink) {
    Events out;
    const auto after = static_cast<std::uint16_t>(current.sequence + 1);
    if (!_next) {
        _next = after;  // no history is asked for
        return out;
    }
    int d = distance(current.sequence);
    // A distance of -1 means the sender's latest is the one last handed on, so even with the flag
    // set there is nothing to restart.
    if ((current.flags & mav::MavEventCurrentSequenceFlags::RESET) != 0 && d < -1) {
        restartAt(0, out);  // the sender restarted: its numbers begin again
        d = distance(current.sequence);
    }
    // The announced event is itself missing, so a distance of `maxGap` would mean `maxGap` + 1 to
    // request; hence `>=` here but `>` in `onEvent`.
    if (d < -static_cast<int>(_settings.maxGap) || d >= static_cast<int>(_settings.maxGap)) {
        restartAt(after, out);
    } else if (d >= 0 && (!_announced || distance(*_announced) < d)) {
        _announced = current.sequence;
    }
    settle(now, sink);
    return out;
}

std::vector<mav::Event> EventSequence::onError(const mav::ResponseEventError& error, TimePoint now,
                                               MessageSink& sink) {
    Events out;
    if (!_next || !_deadline || (error.target_system != 0 && error.target_system != _ourSystem)) {
        return out;
    }
    // The one asked for is gone, and so is everything older than the oldest still kept.
    const int oldest = distance(error.sequence_oldest_available);
    const int end = knownEnd();
    // With `_next` at 10, 15 held and 13 the oldest available, 10 to 12 become lost and `release`
    // moves on to 13, which is still awaited.
    for (int d = 0; d <= end; ++d) {
        const auto s = static_cast<std::uint16_t>(*_next + d);
        if ((d < oldest || s == error.sequence) && isMissing(s)) {
            _lost.push_back(s);
        }
    }
    release(out);
    settle(now, sink);
    return out;
}

std::vector<mav::Event> EventSequence::poll(TimePoint now, MessageSink& sink) {
    Events out;
    if (!_deadline || now < *_deadline) {
        return out;
    }
    // The request sent by `settle` was attempt 1, so three attempts mean two retries here and
    // giving up at the deadline after the third.
    if (_attempts < _settings.attempts) {
        ++_attempts;
        requestMissing(0, now, sink);
        return out;
    }
    // No answer: the missing ones are given up and the held ones go on.
    const auto after = static_cast<std::uint16_t>(*_next + knownEnd() + 1);
    restartAt(after, out);
    return out;
}

std::vector<mav::Event> EventSequence::flush() {
    Events out;
    // Without a first contact nothing can be held, and the sort in `restartAt` needs `_next`.
    if (_next) {
        restartAt(*_next, out);
    }
    return out;
}

}  // namespace vantrel
