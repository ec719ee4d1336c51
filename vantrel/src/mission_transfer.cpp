/*
 * Runs one state machine per vehicle that carries a mission up, down or away, sending messages
 * through the sink and returning an outcome when a transfer ends. A start call checks its input,
 * sends the first message and stores the transfer; after that only incoming frames and poll() move
 * it. Uploads and clears go through the upload handler, which hands counts and items to the
 * download handler once a read-back has begun, so both directions share the same receiving code.
 * The callers of the handlers erase a transfer as soon as a handler returns an outcome. Nothing
 * here runs a timer or takes a lock: poll() has to be called regularly, and calls must not
 * overlap.
 */
#include "mission_transfer.h"

#include <algorithm>
#include <utility>

#include "core_error.h"
#include "mavlink/enums.h"
#include "mavlink/messages.h"
#include "mission_items.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

// These names are set into sentences such as "is busy with a ..." and "... during the ...", so
// they have to read as nouns without an article.
const char* kindName(MissionOutcome::Kind kind) {
    switch (kind) {
        case MissionOutcome::Kind::upload:
            return "mission upload";
        case MissionOutcome::Kind::clear:
            return "mission clear";
        case MissionOutcome::Kind::download:
            return "mission download";
    }
    return "mission transfer";
}

// Starts with a colon because it is appended to a finished sentence.
constexpr const char* kMayHaveChanged = ": the vehicle's mission may have changed";

// Whether a frame numbered `later` was sent after the one numbered `earlier` by the same sender,
// a few frames on (sequence numbers wrap at 256).
bool sentAfter(std::uint8_t later, std::uint8_t earlier) {
    // The cast brings the difference back into 0..255: frame 2 after frame 254 gives 2 - 254 =
    // -252, which becomes 4, so it counts as later. The same number gives 0 and is not later; 128
    // or more is read as a frame from before.
    const auto ahead = static_cast<std::uint8_t>(later - earlier);
    return ahead >= 1 && ahead < 128;
}

}  // namespace

// Expects a refusal: the frame handlers deal with ACCEPTED and INVALID_SEQUENCE before they call
// this, and either one would fall into the default here.
std::int32_t missionRefusalStatus(std::uint8_t missionResult) {
    switch (missionResult) {
        case mav::MavMissionResult::DENIED:
            return KESTRIX_ERR_INVALID_STATE;
        case mav::MavMissionResult::OPERATION_CANCELLED:
            return KESTRIX_ERR_CANCELED;
        default:
            return KESTRIX_ERR_INVALID_ARGUMENT;  // the items, as the vehicle sees them
    }
}

std::string missionResultText(std::uint8_t missionResult) {
    switch (missionResult) {
        case mav::MavMissionResult::ACCEPTED:
            return "MAV_MISSION_ACCEPTED";
        case mav::MavMissionResult::ERROR:
            return "MAV_MISSION_ERROR (unspecified error)";
        case mav::MavMissionResult::UNSUPPORTED_FRAME:
            return "MAV_MISSION_UNSUPPORTED_FRAME (a coordinate frame is not supported)";
        case mav::MavMissionResult::UNSUPPORTED:
            return "MAV_MISSION_UNSUPPORTED (a command is not supported)";
        case mav::MavMissionResult::NO_SPACE:
            return "MAV_MISSION_NO_SPACE (the mission is too long for the vehicle)";
        case mav::MavMissionResult::INVALID:
            return "MAV_MISSION_INVALID (a parameter is invalid)";
        case mav::MavMissionResult::INVALID_PARAM1:
        case mav::MavMissionResult::INVALID_PARAM2:
        case mav::MavMissionResult::INVALID_PARAM3:
        case mav::MavMissionResult::INVALID_PARAM4:
            // Relies on the four results being numbered in a row: INVALID_PARAM3 lies two above
            // INVALID_PARAM1, so 2 + 1 names param3.
            return "MAV_MISSION_INVALID_PARAM" +
                   std::to_string(missionResult - mav::MavMissionResult::INVALID_PARAM1 + 1) + " (param" +
                   std::to_string(missionResult - mav::MavMissionResult::INVALID_PARAM1 + 1) + " is invalid)";
        case mav::MavMissionResult::INVALID_PARAM5_X:
            return "MAV_MISSION_INVALID_PARAM5_X (x is invalid)";
        case mav::MavMissionResult::INVALID_PARAM6_Y:
            return "MAV_MISSION_INVALID_PARAM6_Y (y is invalid)";
        case mav::MavMissionResult::INVALID_PARAM7:
            return "MAV_MISSION_INVALID_PARAM7 (z is invalid)";
        case mav::MavMissionResult::INVALID_SEQUENCE:
            return "MAV_MISSION_INVALID_SEQUENCE (an item arrived out of sequence)";
        case mav::MavMissionResult::DENIED:
            return "MAV_MISSION_DENIED (the vehicle takes no mission now)";
        case mav::MavMissionResult::OPERATION_CANCELLED:
            return "MAV_MISSION_OPERATION_CANCELLED (the vehicle cancelled the transfer)";
        default:
            return "mission result " + std::to_string(missionResult);
    }
}

// The sink and the round trips are held by reference and must outlive this object; the settings
// are copied and can be changed later through the setters.
MissionTransfers::MissionTransfers(MessageSink& sink, RoundTrips& roundTrips, std::uint8_t ourSystem,
                                   std::uint8_t ourComponent, Settings settings)
    : _sink(sink),
      _roundTrips(roundTrips),
      _ourSystem(ourSystem),
      _ourComponent(ourComponent),
      _settings(settings) {}

// Keeps the rule of one transfer per vehicle. Both start methods call it before they send
// anything, so a refused start does not disturb the transfer that is running.
void MissionTransfers::refuseWhileRunning(VehicleKey key) const {
    const auto it = _transfers.find(key);
    if (it != _transfers.end()) {
        fail(KESTRIX_ERR_BUSY, describeVehicle(key) + " is busy with a " + kindName(it->second.kind) +
                                   " (request " + std::to_string(it->second.requestId) + ")");
    }
}

void MissionTransfers::startUpload(const CommandTarget& target, std::vector<KestrixMissionItem> items,
                                   std::uint64_t requestId, TimePoint now, bool arduPilot) {
    // All three checks come before the first message, so a start that throws has sent nothing and
    // stored nothing.
    refuseWhileRunning(target.key());
    // The size is capped at 65536 before it is narrowed to 32 bits. That is still one too many, so
    // the check refuses it, whereas a plain cast would turn a list of 2^32 + 3 items into 3 and
    // let it pass.
    checkMissionCount(static_cast<std::uint32_t>(std::min<std::size_t>(items.size(), kMaxMissionItems + 1)));
    checkMissionCoordinates(items);
    // The transfer keeps the address of this time-out, so the entry in the round trips must stay
    // where it is for as long as the transfer lives.
    Transfer t(_roundTrips.of(target.key()));
    t.target = target;
    // An empty list becomes a clear, so an upload has at least one item and there is a last item
    // whose request can complete it.
    t.kind = items.empty() ? MissionOutcome::Kind::clear : MissionOutcome::Kind::upload;
    t.requestId = requestId;
    t.started = now;
    t.items = std::move(items);
    t.arduPilot = arduPilot;
    // A clear has no items to be asked for and waits for its acknowledgement from the start; an
    // upload gets there only when the vehicle asks for the last item.
    t.waiting = t.kind == MissionOutcome::Kind::clear ? Waiting::ack : Waiting::request;
    // Kind and waiting state must be set by now, as they choose the message. This call also sets
    // the first deadline; without it the next poll() would find the transfer already overdue.
    resend(t, now);
    _transfers.emplace(target.key(), std::move(t));
}

void MissionTransfers::startDownload(const CommandTarget& target, std::uint64_t requestId, TimePoint now) {
    refuseWhileRunning(target.key());
    Transfer t(_roundTrips.of(target.key()));
    t.target = target;
    t.kind = MissionOutcome::Kind::download;
    t.requestId = requestId;
    t.started = now;
    t.waiting = Waiting::count;
    // With the state at count this sends the list request. The total time runs from `started`,
    // which later restarts leave alone.
    resend(t, now);
    _transfers.emplace(target.key(), std::move(t));
}

bool MissionTransfers::addressedToUs(std::uint8_t system, std::uint8_t component) const {
    // In MAVLink 0 addresses everyone, and it is accepted for each part on its own: our system
    // with component 0 is ours, our system with another component is not.
    return (system == 0 || system == _ourSystem) && (component == 0 || component == _ourComponent);
}

// The exchange moved on: its round trip teaches the link's (unless it was asked for twice: the
// answer may belong to either copy), and the next exchange has all its retries.
void MissionTransfers::progressed(Transfer& t, TimePoint now) {
    if (t.retry == 0) {
        // Must run before resend() or expect() for the next exchange: they overwrite `sentAt`, and
        // the measured time would then be zero.
        t.timeout->measured(now - t.sentAt);
    }
    t.retry = 0;
}

// The protocol's wait, or longer on a link whose round trips are longer.
void MissionTransfers::expect(Transfer& t, Duration wait, TimePoint now) {
    t.sentAt = now;
    // With a wait of 1500 ms and a current round-trip time-out of 2000 ms the deadline is 2000 ms
    // away; with 400 ms it stays at 1500 ms.
    t.deadline = now + std::max(wait, t.timeout->current());
}

// Sends what the transfer waits on an answer to: the first message, or the last one again. An
// upload that has begun sends nothing: the vehicle asks again for what it misses.
void MissionTransfers::resend(Transfer& t, TimePoint now) {
    const Route route{t.target.link, t.target.system};
    // A read-back keeps the kind upload or clear, so its flag has to be tested before the branches
    // for those kinds, or the first message of the upload would go out again.
    if (t.kind == MissionOutcome::Kind::download || t.readingBack) {
        if (t.waiting == Waiting::count) {
            mav::MissionRequestList m;
            m.target_system = t.target.system;
            m.target_component = t.target.component;
            m.mission_type = mav::MavMissionType::MISSION;
            _sink.sendMessage(route, m);
            expect(t, _settings.timeout, now);
        } else {
            mav::MissionRequestInt m;
            m.target_system = t.target.system;
            m.target_component = t.target.component;
            // Items are appended strictly in order from 0, so the number received is also the
            // number of the next one: with items 0 to 2 in, this asks for item 3. A repeat
            // therefore asks for the same item again.
            m.seq = static_cast<std::uint16_t>(t.received.size());
            m.mission_type = mav::MavMissionType::MISSION;
            _sink.sendMessage(route, m);
            expect(t, _settings.itemTimeout, now);
        }
        return;
    }
    if (t.kind == MissionOutcome::Kind::clear) {
        mav::MissionClearAll m;
        m.target_system = t.target.system;
        m.target_component = t.target.component;
        m.mission_type = mav::MavMissionType::MISSION;
        _sink.sendMessage(route, m);
    } else if (!t.highestRequested) {
        // No item has been asked for yet, so the vehicle may have missed the count. Once it has
        // asked for one, a second count could make it start over.
        mav::MissionCount m;
        m.target_system = t.target.system;
        m.target_component = t.target.component;
        m.count = static_cast<std::uint16_t>(t.items.size());
        m.mission_type = mav::MavMissionType::MISSION;
        _sink.sendMessage(route, m);
    }
    // For an upload under way this is all that happens: the vehicle gets another full wait in
    // which to ask.
    expect(t, _settings.timeout, now);
}

void MissionTransfers::sendItem(const Transfer& t, std::uint16_t seq) {
    // `seq` must be below the number of items; onRequest() has checked that before it calls this.
    auto m = toItemInt(t.items[seq], seq);
    m.target_system = t.target.system;
    m.target_component = t.target.component;
    _sink.sendMessage(Route{t.target.link, t.target.system}, m);
}

// Nothing waits for an answer to this message and it is not repeated: the transfer ends right
// after it.
void MissionTransfers::sendAck(const Transfer& t) {
    mav::MissionAck m;
    m.target_system = t.target.system;
    m.target_component = t.target.component;
    m.type = mav::MavMissionResult::ACCEPTED;
    m.mission_type = mav::MavMissionType::MISSION;
    _sink.sendMessage(Route{t.target.link, t.target.system}, m);
}

// Builds the outcome but leaves the transfer in the map; the caller must erase it, and must not
// use its received items after a successful download, as they have been moved out.
MissionOutcome MissionTransfers::finish(Transfer& t, std::int32_t status, std::string text) const {
    MissionOutcome out;
    out.kind = t.kind;
    out.requestId = t.requestId;
    out.vehicle = t.target.id();
    out.status = status;
    out.text = std::move(text);
    // Items are handed over only for a complete download. A failed one does not deliver the part
    // that came in, and a read-back keeps its items to itself because its kind is not download.
    if (t.kind == MissionOutcome::Kind::download && status == KESTRIX_OK) {
        out.items = std::move(t.received);
    }
    return out;
}

// ArduPilot stores each item as it arrives: an upload that ends halfway leaves a mix.
std::string MissionTransfers::uploadFailure(const Transfer& t, std::string text) const {
    // A request answered is the sign that at least one item went out. Before that only the count
    // was sent, and the text stays as it is.
    if (t.kind == MissionOutcome::Kind::upload && t.arduPilot && t.highestRequested) {
        text += kMayHaveChanged;
    }
    return text;
}

// The items sent are kept for the comparison and the kind stays as it was, so the caller still
// gets the outcome of its own request. The count of retries starts afresh, and so does the total
// time, which for a read-back runs from `readBackStarted`.
void MissionTransfers::startReadBack(Transfer& t, TimePoint now) {
    t.readingBack = true;
    t.readBackStarted = now;
    t.received.clear();
    t.waiting = Waiting::count;
    t.retry = 0;
    resend(t, now);
}

// Another count while items come in: the list changed, or one of the counts belongs to an
// earlier transfer. Only the vehicle's answer to a fresh request tells.
void MissionTransfers::restartDownload(Transfer& t, TimePoint now) {
    // Emptying the list makes the numbering start at item 0 again. The start times are not
    // touched, so a vehicle that keeps changing its count still runs into the total limit in
    // poll().
    t.received.clear();
    t.waiting = Waiting::count;
    t.retry = 0;
    resend(t, now);
}

std::optional<MissionOutcome> MissionTransfers::downloaded(Transfer& t) {
    // The vehicle has delivered its whole list, so it is told so before the comparison, whatever
    // that finds.
    sendAck(t);
    if (!t.readingBack) {
        return finish(t, KESTRIX_OK, {});
    }
    const std::string who = describeVehicle(t.target.key());
    // Equal lengths are required first, which also keeps `received[i]` within range in the loop.
    // For ArduPilot the loop starts at 1, but item 0 still counts towards the length.
    bool same = t.received.size() == t.items.size();
    for (std::size_t i = t.arduPilot ? 1 : 0; same && i < t.items.size(); ++i) {
        same = sameMissionItem(t.items[i], t.received[i]);
    }
    if (same) {
        return finish(t, KESTRIX_OK, {});
    }
    // The status is a time-out because the acknowledgement is what failed to come; the text adds
    // what the read-back found.
    return finish(t, KESTRIX_ERR_TIMEOUT,
                  who +
                      " did not acknowledge the mission upload and holds a mission other than the one sent" +
                      kMayHaveChanged);
}

std::optional<MissionOutcome> MissionTransfers::onRequest(Transfer& t, const mav::Frame& frame,
                                                          TimePoint now) {
    mav::MissionRequest m;  // the two requests share their fields
    if (frame.msgid == mav::MissionRequestInt::kId) {
        const auto r = *frame.decode<mav::MissionRequestInt>();
        m.seq = r.seq;
        m.target_system = r.target_system;
        m.target_component = r.target_component;
        m.mission_type = r.mission_type;
    } else {
        m = *frame.decode<mav::MissionRequest>();
    }
    // The highest item the vehicle may ask for now. After item 4 this is 5, so requests for 0 to 5
    // are answered and one for 6 is dropped; before the first request only item 0 fits.
    const std::size_t next = t.highestRequested ? *t.highestRequested + 1u : 0u;
    if (t.kind != MissionOutcome::Kind::upload || !addressedToUs(m.target_system, m.target_component) ||
        m.mission_type != mav::MavMissionType::MISSION || m.seq >= t.items.size() || m.seq > next) {
        // Another list, another ground station, or an item this upload has no place for yet (a
        // vehicle asks in turn): an earlier transfer's request.
        return std::nullopt;
    }
    // Both numbers are needed: the same item in a frame with a new number is a vehicle asking
    // again, and it must be answered again.
    const std::pair<std::uint8_t, std::uint16_t> request{frame.seq, m.seq};
    if (t.lastRequest == request) {
        return std::nullopt;  // the link's copy of the request just answered
    }
    t.lastRequest = request;
    sendItem(t, m.seq);
    if (t.readingBack) {
        return std::nullopt;  // the vehicle still takes the upload; the read-back tells how it ended
    }
    // A request for the item after the last one asked for moves the upload on, also when the
    // vehicle has started over from a lower item; a request asked again only answers it.
    const bool onward = t.highestRequested ? m.seq == t.lastRequested + 1 : m.seq == 0;
    // The highest item only grows, while the last one follows the vehicle. If it has reached item
    // 5 and goes back to 2, the highest stays 5 and the last becomes 2; a request for 3 then
    // counts as onward.
    t.highestRequested = std::max<std::uint16_t>(t.highestRequested.value_or(0), m.seq);
    t.lastRequested = m.seq;
    // Of 5 items, item 4 is the last and its request turns the wait to the acknowledgement. If the
    // vehicle then goes back to a lower item, the wait turns back to a request.
    t.waiting = m.seq + 1u == t.items.size() ? Waiting::ack : Waiting::request;
    if (onward) {
        // Only onward requests renew the deadline and the retries. A vehicle that asks for one
        // item over and over is answered each time but still runs out of time.
        progressed(t, now);
        expect(t, _settings.timeout, now);
    }
    return std::nullopt;
}

std::optional<MissionOutcome> MissionTransfers::onUploadFrame(Transfer& t, const mav::Frame& frame,
                                                              TimePoint now) {
    switch (frame.msgid) {
        case mav::MissionRequestInt::kId:
        case mav::MissionRequest::kId:
            return onRequest(t, frame, now);
        case mav::MissionCount::kId:
        case mav::MissionItemInt::kId:
        case mav::MissionItem::kId:
            // Outside a read-back nobody asked for these, so they are left over from something
            // else and are dropped.
            return t.readingBack ? onDownloadFrame(t, frame, now) : std::nullopt;
        case mav::MissionAck::kId: {
            const auto m = *frame.decode<mav::MissionAck>();
            if (!addressedToUs(m.target_system, m.target_component) ||
                m.mission_type != mav::MavMissionType::MISSION) {
                return std::nullopt;
            }
            if (t.readingBack) {
                // The read-back alone tells the truth now; refusals of it are asked again.
                return std::nullopt;
            }
            if (m.type == mav::MavMissionResult::ACCEPTED) {
                // An upload is taken only once the vehicle has asked for the last item, by an
                // acceptance the vehicle sent after that request (its frames count up): an
                // earlier one, or a copy of one, belongs to some other transfer. Left in doubt,
                // the read-back tells.
                if (t.kind == MissionOutcome::Kind::clear || (t.waiting == Waiting::ack && t.lastRequest &&
                                                              sentAfter(frame.seq, t.lastRequest->first))) {
                    // With the last request in frame 250, an acceptance in frame 3 is 9 frames
                    // later and ends the upload; one in frame 249 does not. A clear has no request
                    // to compare with and takes any acceptance meant for us.
                    return finish(t, KESTRIX_OK, {});
                }
                // The deadline is left as it was, so if no fitting acceptance follows, onTimeout()
                // decides what comes next.
                return std::nullopt;
            }
            if (m.type == mav::MavMissionResult::INVALID_SEQUENCE) {
                return std::nullopt;  // an item out of turn: the vehicle asks again for the one it needs
            }
            // While items are still being asked for, the same error ends the upload as a refusal
            // below. A clear waits for its acknowledgement from the start, so an error leads to a
            // read-back there too, and a count of 0 then matches its empty list.
            if (m.type == mav::MavMissionResult::ERROR && t.waiting == Waiting::ack) {
                // The answer to a copy of the last item after the vehicle took the upload, or a
                // failure to store it: only the vehicle's mission tells.
                startReadBack(t, now);
                return std::nullopt;
            }
            // Any other refusal is final and ends the transfer without a retry.
            return finish(t, missionRefusalStatus(m.type),
                          uploadFailure(t, describeVehicle(t.target.key()) + " refused the " +
                                               kindName(t.kind) + ": " + missionResultText(m.type)));
        }
        default:
            return std::nullopt;
    }
}

std::optional<MissionOutcome> MissionTransfers::onDownloadFrame(Transfer& t, const mav::Frame& frame,
                                                                TimePoint now) {
    switch (frame.msgid) {
        case mav::MissionCount::kId: {
            const auto m = *frame.decode<mav::MissionCount>();
            if (!addressedToUs(m.target_system, m.target_component) ||
                m.mission_type != mav::MavMissionType::MISSION) {
                return std::nullopt;
            }
            // Items already received belong to a list of another length, so they cannot be joined
            // with what would follow.
            if (t.waiting == Waiting::item && m.count != t.vehicleCount) {
                restartDownload(t, now);
                return std::nullopt;
            }
            if (t.waiting != Waiting::count) {
                return std::nullopt;  // a copy of the count we have
            }
            // Comes before resend(), which starts the clock of the next exchange.
            progressed(t, now);
            t.vehicleCount = m.count;
            // There is no item to ask for, so an empty mission is complete with its count.
            if (t.vehicleCount == 0) {
                return downloaded(t);
            }
            t.waiting = Waiting::item;
            // The received list is empty whenever a count is awaited, so this asks for item 0.
            resend(t, now);
            return std::nullopt;
        }
        case mav::MissionItemInt::kId:
        case mav::MissionItem::kId: {
            // Both item messages are brought into the same record, so the checks below are written
            // once. The addressee and mission type are taken from the message itself.
            KestrixMissionItem item{};
            std::uint8_t system = 0;
            std::uint8_t component = 0;
            std::uint8_t type = 0;
            if (frame.msgid == mav::MissionItemInt::kId) {
                const auto m = *frame.decode<mav::MissionItemInt>();
                item = fromItemInt(m);
                system = m.target_system;
                component = m.target_component;
                type = m.mission_type;
            } else {
                const auto m = *frame.decode<mav::MissionItem>();
                item = fromItemFloat(m);
                system = m.target_system;
                component = m.target_component;
                type = m.mission_type;
            }
            // With items 0 and 1 in, only item 2 is taken. This keeps the list free of gaps and
            // duplicates, which the request numbering in resend() depends on.
            if (t.waiting != Waiting::item || !addressedToUs(system, component) ||
                type != mav::MavMissionType::MISSION || item.seq != t.received.size()) {
                return std::nullopt;  // not ours, a copy of an item we have, or one not asked for
            }
            progressed(t, now);
            t.received.push_back(item);
            // The count is above 0 here and the list grows by one at a time, so it meets the count
            // exactly and cannot step over it.
            if (t.received.size() == t.vehicleCount) {
                return downloaded(t);
            }
            resend(t, now);
            return std::nullopt;
        }
        case mav::MissionAck::kId: {
            const auto m = *frame.decode<mav::MissionAck>();
            if (!addressedToUs(m.target_system, m.target_component) ||
                m.mission_type != mav::MavMissionType::MISSION || m.type == mav::MavMissionResult::ACCEPTED) {
                return std::nullopt;
            }
            if (m.type == mav::MavMissionResult::INVALID_SEQUENCE) {
                // The vehicle has no such item: the count we follow may be an earlier transfer's.
                if (t.waiting == Waiting::item) {
                    // While a count is awaited a list request is already out, so the refusal is
                    // then ignored and the deadline takes care of a repeat.
                    restartDownload(t, now);
                }
                return std::nullopt;
            }
            if (t.readingBack) {
                return std::nullopt;  // a vehicle still busy with the upload: asked again on time-out
            }
            return finish(t, missionRefusalStatus(m.type),
                          describeVehicle(t.target.key()) +
                              " refused the mission download: " + missionResultText(m.type));
        }
        default:
            return std::nullopt;
    }
}

std::vector<MissionOutcome> MissionTransfers::onFrame(const CommandTarget& from, const mav::Frame& frame,
                                                      TimePoint now) {
    std::vector<MissionOutcome> out;
    const auto it = _transfers.find(from.key());
    // The map is keyed by vehicle, so the component is compared separately: another component of
    // the same vehicle must not drive the transfer.
    if (it == _transfers.end() || it->second.target.component != from.component) {
        return out;
    }
    Transfer& t = it->second;
    auto ended = t.kind == MissionOutcome::Kind::download ? onDownloadFrame(t, frame, now)
                                                          : onUploadFrame(t, frame, now);
    if (ended) {
        // The outcome is moved out before the erase, which destroys the transfer `t` refers to.
        out.push_back(std::move(*ended));
        _transfers.erase(it);
    }
    return out;
}

std::optional<MissionOutcome> MissionTransfers::onTimeout(Transfer& t, TimePoint now) {
    const std::string who = describeVehicle(t.target.key());
    // This happens at the first missed deadline, without using up retries, since an upload has
    // nothing of its own to send again. A clear is excluded: its message can simply be repeated.
    if (t.kind == MissionOutcome::Kind::upload && !t.readingBack && t.waiting == Waiting::ack) {
        startReadBack(t, now);  // the final acknowledgement is lost, or the last item
        return std::nullopt;
    }
    // The first attempt is not counted. With 5 retries a message goes out 6 times and the sixth
    // missed deadline ends the transfer, so at 1500 ms each that takes at least 9 s.
    if (t.retry >= _settings.retries) {
        if (t.kind == MissionOutcome::Kind::download) {
            // While a count is awaited, the stored one is unset or left from before a restart, so
            // the text shows "?" in its place.
            return finish(
                t, KESTRIX_ERR_TIMEOUT,
                "mission download timed out: " + who + " sent " + std::to_string(t.received.size()) + " of " +
                    (t.waiting == Waiting::count ? std::string("?") : std::to_string(t.vehicleCount)) +
                    " items");
        }
        if (t.readingBack) {
            return finish(
                t, KESTRIX_ERR_TIMEOUT,
                who + " did not acknowledge the mission upload and could not be read back" + kMayHaveChanged);
        }
        if (t.kind == MissionOutcome::Kind::clear) {
            return finish(t, KESTRIX_ERR_TIMEOUT, who + " did not answer the mission clear");
        }
        if (!t.highestRequested) {
            // No item was sent, so the text makes no mention of a changed mission.
            return finish(t, KESTRIX_ERR_TIMEOUT,
                          who + " did not answer the mission upload (no request for the first item)");
        }
        return finish(
            t, KESTRIX_ERR_TIMEOUT,
            uploadFailure(t, who + " stopped answering the mission upload after asking for item " +
                                 std::to_string(t.lastRequested) + " of " + std::to_string(t.items.size())));
    }
    ++t.retry;
    // The time-out is told first because resend() reads its current value for the new deadline.
    t.timeout->timedOut();
    resend(t, now);
    return std::nullopt;
}

std::vector<MissionOutcome> MissionTransfers::poll(TimePoint now) {
    std::vector<MissionOutcome> out;
    // The iterator is advanced by hand because an ended transfer is erased on the way, and erase()
    // returns the next one.
    for (auto it = _transfers.begin(); it != _transfers.end();) {
        Transfer& t = it->second;
        std::optional<MissionOutcome> ended;
        const std::string who = describeVehicle(t.target.key());
        // The total limits are tested before the deadline, so a transfer past its limit sends
        // nothing more. An upload gets extra time by length: with the defaults, 100 items have 30
        // s + 100 * 1.5 s = 180 s. The settings are read on each poll, so a change also applies to
        // transfers already running.
        if (t.kind == MissionOutcome::Kind::download && now - t.started >= _settings.downloadTimeout) {
            ended = finish(
                t, KESTRIX_ERR_TIMEOUT,
                "mission download timed out: " + who + " sent " + std::to_string(t.received.size()) + " of " +
                    (t.waiting == Waiting::count ? std::string("?") : std::to_string(t.vehicleCount)) +
                    " items");
        } else if (t.kind == MissionOutcome::Kind::upload && !t.readingBack &&
                   now - t.started >= _settings.downloadTimeout + _settings.timeout * t.items.size()) {
            // However the vehicle goes back and forth, an upload ends.
            ended = finish(
                t, KESTRIX_ERR_TIMEOUT,
                uploadFailure(t, who + " did not finish the mission upload in time (last asked for item " +
                                     std::to_string(t.lastRequested) + " of " +
                                     std::to_string(t.items.size()) + ")"));
        } else if (t.readingBack && now - t.readBackStarted >= _settings.downloadTimeout) {
            // The read-back has its own limit on top of what the upload took: with 100 items and
            // the defaults, up to 180 s + 30 s = 210 s together.
            ended = finish(
                t, KESTRIX_ERR_TIMEOUT,
                who + " did not acknowledge the mission upload and could not be read back" + kMayHaveChanged);
        } else if (now >= t.deadline) {
            // At most one message per transfer goes out in a poll, however late the poll comes.
            ended = onTimeout(t, now);
        }
        if (ended) {
            out.push_back(std::move(*ended));
            it = _transfers.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

std::vector<MissionOutcome> MissionTransfers::endVehicle(VehicleKey vehicle, std::int32_t status,
                                                         const std::string& text) {
    std::vector<MissionOutcome> out;
    const auto it = _transfers.find(vehicle);
    if (it != _transfers.end()) {
        // `status` should be an error: with KESTRIX_OK, finish() would hand over a partly received
        // download as if it were complete. The vehicle is not told that the transfer has ended.
        out.push_back(finish(it->second, status, text + " during the " + kindName(it->second.kind)));
        _transfers.erase(it);
    }
    return out;
}

std::vector<MissionOutcome> MissionTransfers::endAll(std::int32_t status, const std::string& text) {
    std::vector<MissionOutcome> out;
    for (auto& [key, t] : _transfers) {
        out.push_back(finish(t, status, text));
    }
    // The map is emptied after the loop, because erasing an entry inside it would invalidate the
    // iterator the loop is using.
    _transfers.clear();
    return out;
}

}  // namespace vantrel
