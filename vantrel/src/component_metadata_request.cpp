/*
 * Keeps one pending question per vehicle and drives it from two sides: onFrame ends it with an
 * answer or a refusal, and poll repeats it, moves on to the older message or gives up. Sending
 * goes through RequestMessageSlots, shared with other askers, so a question may first have to wait
 * its turn. Finished questions come back to the caller as records, and the map entry is removed at
 * the same moment, so one question yields at most one record. Time advances only through poll,
 * which must be called regularly.
 */
#include "component_metadata_request.h"

#include <algorithm>

#include "mavlink/enums.h"
#include "mavlink/messages.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {
// How soon a request waiting for the vehicle's slot tries again.
constexpr Duration kTurnWait = std::chrono::milliseconds(50);
}  // namespace

ComponentMetadataRequests::ComponentMetadataRequests(MessageSink& sink, RequestMessageSlots& slots,
                                                     std::uint8_t ourSystem, std::uint8_t ourComponent,
                                                     Settings settings)
    : _sink(sink), _slots(slots), _ourSystem(ourSystem), _ourComponent(ourComponent), _settings(settings) {}

std::uint32_t ComponentMetadataRequests::Asking::message() const {
    return older ? mav::ComponentInformation::kId : mav::ComponentMetadata::kId;
}

KestrixComponentMetadata ComponentMetadataRequests::record(const CommandTarget& target, std::int32_t status) {
    KestrixComponentMetadata r{};
    r.vehicle = target.id();
    r.status = status;
    return r;
}

// Replaces a question already pending for the vehicle without a record for the old one.
void ComponentMetadataRequests::request(const CommandTarget& target, TimePoint now) {
    Asking asking;
    asking.target = target;
    send(asking, now);
    _asking.insert_or_assign(target.key(), asking);
}

// Sends only when the slot is granted. Otherwise the question stays unsent with a short deadline,
// and poll calls here again without using up an attempt.
void ComponentMetadataRequests::send(Asking& asking, TimePoint now) {
    asking.sent = _slots.take(asking.target.key(), asking.message(), now, _settings.retryTimeout);
    if (!asking.sent) {
        asking.deadline = now + kTurnWait;
        return;
    }
    CommandStep step;
    step.command = mav::MavCmd::REQUEST_MESSAGE;
    step.param[0] = static_cast<float>(asking.message());
    // The confirmation field counts repeats from 0 while attempt starts at 1, so the first sending
    // carries 0 and the second carries 1.
    _sink.sendMessage(Route{asking.target.link, asking.target.system},
                      step.toLong(asking.target.system, asking.target.component,
                                  static_cast<std::uint8_t>(asking.attempt - 1)));
    asking.deadline = now + _settings.retryTimeout;
}

// The older message starts with a full set of attempts of its own. It may find the slot taken and
// wait, which still counts as having moved on.
bool ComponentMetadataRequests::fallBack(Asking& asking, TimePoint now) {
    if (asking.older) {
        return false;
    }
    asking.older = true;
    asking.attempt = 1;
    send(asking, now);
    return true;
}

// Either metadata message completes the question, whichever of the two was asked for last, and
// even while the question still waits for its slot. Frames of another component than the one asked
// are ignored.
std::vector<KestrixComponentMetadata> ComponentMetadataRequests::onFrame(const CommandTarget& from,
                                                                         const mav::Frame& frame,
                                                                         TimePoint now) {
    std::vector<KestrixComponentMetadata> out;
    const auto it = _asking.find(from.key());
    if (it == _asking.end() || it->second.target.component != from.component) {
        return out;
    }
    Asking& asking = it->second;
    KestrixComponentMetadata answer = record(asking.target, KESTRIX_OK);
    // The URI fields hold up to 100 characters without a NUL when full; the record adds one.
    const auto copyUri = [&answer](const std::array<char, 100>& uri) {
        // The record was zero-filled when made, so the bytes after the copied text already end the
        // string.
        const auto end = std::find(uri.begin(), uri.end(), '\0');
        std::copy(uri.begin(), end, answer.uri);
    };
    switch (frame.msgid) {
        case mav::ComponentMetadata::kId: {
            const auto m = *frame.decode<mav::ComponentMetadata>();
            answer.crc = m.file_crc;
            copyUri(m.uri);
            break;
        }
        case mav::ComponentInformation::kId: {
            const auto m = *frame.decode<mav::ComponentInformation>();
            answer.crc = m.general_metadata_file_crc;
            copyUri(m.general_metadata_uri);
            break;
        }
        case mav::CommandAck::kId: {
            const auto ack = *frame.decode<mav::CommandAck>();
            // An acceptance or progress report leaves the question open, since the answer is the
            // message itself. COMMAND_ACK names the command but not the message asked for, so the
            // slot must show that the refusal belongs to this question.
            if (ack.command != mav::MavCmd::REQUEST_MESSAGE || ack.result == mav::MavResult::ACCEPTED ||
                ack.result == mav::MavResult::IN_PROGRESS || !ackIsFor(ack, _ourSystem, _ourComponent) ||
                !asking.sent || _slots.asking(asking.target.key(), now) != asking.message()) {
                return out;  // not a refusal of our request: another ground station's or message's
            }
            // The slot is given back first because fallBack sends at once and needs it for the
            // other message.
            _slots.answered(asking.target.key(), asking.message());
            if (!fallBack(asking, now)) {
                out.push_back(record(asking.target, KESTRIX_ERR_UNSUPPORTED));
                _asking.erase(it);
            }
            return out;
        }
        default:
            return out;
    }
    out.push_back(answer);
    _asking.erase(it);
    return out;
}

// With the default settings, a free slot and a silent vehicle, the newer message goes out at 0 s
// and 1 s, the older at 2 s and 3 s, and the time-out record follows at 4 s.
std::vector<KestrixComponentMetadata> ComponentMetadataRequests::poll(TimePoint now) {
    std::vector<KestrixComponentMetadata> out;
    for (auto it = _asking.begin(); it != _asking.end();) {
        Asking& asking = it->second;
        if (now < asking.deadline) {
            ++it;
            continue;
        }
        if (!asking.sent) {
            send(asking, now);  // its turn may have come
        } else if (asking.attempt < _settings.attempts) {
            ++asking.attempt;
            // If the slot is taken now, the attempt stays counted and later tries for the slot
            // reuse its number.
            send(asking, now);
        } else if (!fallBack(asking, now)) {
            out.push_back(record(asking.target, KESTRIX_ERR_TIMEOUT));
            it = _asking.erase(it);
            continue;
        }
        ++it;
    }
    return out;
}

// Ends the vehicle's question with the caller's status; the result is empty when none was pending.
std::vector<KestrixComponentMetadata> ComponentMetadataRequests::endVehicle(VehicleKey vehicle,
                                                                            std::int32_t status) {
    std::vector<KestrixComponentMetadata> out;
    if (const auto it = _asking.find(vehicle); it != _asking.end()) {
        out.push_back(record(it->second.target, status));
        _asking.erase(it);
    }
    return out;
}

std::vector<KestrixComponentMetadata> ComponentMetadataRequests::endAll(std::int32_t status) {
    std::vector<KestrixComponentMetadata> out;
    for (const auto& [key, asking] : _asking) {
        out.push_back(record(asking.target, status));
    }
    _asking.clear();
    return out;
}

}  // namespace vantrel
