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

}  // namespace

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

MissionTransfers::MissionTransfers(MessageSink& sink, RoundTrips& roundTrips, std::uint8_t ourSystem,
                                   std::uint8_t ourComponent, Settings settings)
    : _sink(sink),
      _roundTrips(roundTrips),
      _ourSystem(ourSystem),
      _ourComponent(ourComponent),
      _settings(settings) {}

void MissionTransfers::refuseWhileRunning(VehicleKey key) const {
    const auto it = _transfers.find(key);
    if (it != _transfers.end()) {
        fail(KESTRIX_ERR_BUSY, describeVehicle(key) + " is busy with a " + kindName(it->second.kind) +
                                   " (request " + std::to_string(it->second.requestId) + ")");
    }
}

void MissionTransfers::startUpload(const CommandTarget& target, std::vector<KestrixMissionItem> items,
                                   std::uint64_t requestId, TimePoint now) {
    refuseWhileRunning(target.key());
    checkMissionCount(static_cast<std::uint32_t>(std::min<std::size_t>(items.size(), kMaxMissionItems + 1)));
    checkMissionCoordinates(items);
    Transfer t(_roundTrips.of(target.key()));
    t.target = target;
    t.kind = items.empty() ? MissionOutcome::Kind::clear : MissionOutcome::Kind::upload;
    t.requestId = requestId;
    t.started = now;
    t.count = static_cast<std::uint16_t>(items.size());
    t.items = std::move(items);
    t.itemSentAt.assign(t.items.size(), TimePoint{});
    t.waiting = t.kind == MissionOutcome::Kind::clear ? Waiting::ack : Waiting::request;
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
    resend(t, now);
    _transfers.emplace(target.key(), std::move(t));
}

bool MissionTransfers::addressedToUs(std::uint8_t system, std::uint8_t component) const {
    return (system == 0 || system == _ourSystem) && (component == 0 || component == _ourComponent);
}

void MissionTransfers::progressed(Transfer& t, TimePoint now) {
    if (t.attempt == 0) {
        t.timeout->measured(now - t.sentAt);
    }
    t.attempt = 0;
}

// Sends what the transfer waits on an answer to: the first message, or the last one again; the
// answer is due within the vehicle's time-out.
void MissionTransfers::resend(Transfer& t, TimePoint now) {
    t.sentAt = now;
    t.deadline = now + t.timeout->current();
    const Route route{t.target.link, t.target.system};
    switch (t.waiting) {
        case Waiting::count: {
            mav::MissionRequestList m;
            m.target_system = t.target.system;
            m.target_component = t.target.component;
            m.mission_type = mav::MavMissionType::MISSION;
            _sink.sendMessage(route, m);
            return;
        }
        case Waiting::item: {
            mav::MissionRequestInt m;
            m.target_system = t.target.system;
            m.target_component = t.target.component;
            m.seq = static_cast<std::uint16_t>(t.items.size());
            m.mission_type = mav::MavMissionType::MISSION;
            _sink.sendMessage(route, m);
            return;
        }
        case Waiting::request:
        case Waiting::ack:
            break;
    }
    if (t.kind == MissionOutcome::Kind::clear) {
        mav::MissionClearAll m;
        m.target_system = t.target.system;
        m.target_component = t.target.component;
        m.mission_type = mav::MavMissionType::MISSION;
        _sink.sendMessage(route, m);
    } else if (!t.highestRequested) {
        mav::MissionCount m;
        m.target_system = t.target.system;
        m.target_component = t.target.component;
        m.count = t.count;
        m.mission_type = mav::MavMissionType::MISSION;
        _sink.sendMessage(route, m);
    } else {
        sendItem(t, *t.highestRequested, t.sentAsInt, now);
    }
}

void MissionTransfers::sendItem(Transfer& t, std::uint16_t seq, bool asInt, TimePoint now) {
    t.itemSentAt[seq] = now;
    const Route route{t.target.link, t.target.system};
    if (asInt) {
        auto m = toItemInt(t.items[seq], seq);
        m.target_system = t.target.system;
        m.target_component = t.target.component;
        _sink.sendMessage(route, m);
    } else {
        auto m = toItemFloat(t.items[seq], seq);
        m.target_system = t.target.system;
        m.target_component = t.target.component;
        _sink.sendMessage(route, m);
    }
}

void MissionTransfers::answerRequest(Transfer& t, std::uint16_t seq, bool asInt, TimePoint now) {
    const bool fresh = !t.highestRequested || seq > *t.highestRequested;
    if (!fresh && now - t.itemSentAt[seq] < t.timeout->current()) {
        // The vehicle asks again for an item we have just sent, most likely because a copy we
        // sent reached it late; answering would keep a second copy of every exchange going.
        return;
    }
    if (!fresh) {
        // An old item asked for again answers the vehicle but buys the transfer no time.
        sendItem(t, seq, asInt, now);
        return;
    }
    progressed(t, now);
    t.highestRequested = seq;
    t.waiting = seq + 1 == t.count ? Waiting::ack : Waiting::request;
    t.sentAsInt = asInt;
    resend(t, now);
}

void MissionTransfers::sendAck(const Transfer& t) {
    mav::MissionAck m;
    m.target_system = t.target.system;
    m.target_component = t.target.component;
    m.type = mav::MavMissionResult::ACCEPTED;
    m.mission_type = mav::MavMissionType::MISSION;
    _sink.sendMessage(Route{t.target.link, t.target.system}, m);
}

MissionOutcome MissionTransfers::finish(Transfer& t, std::int32_t status, std::string text) const {
    MissionOutcome out;
    out.kind = t.kind;
    out.requestId = t.requestId;
    out.vehicle = t.target.id();
    out.status = status;
    out.text = std::move(text);
    if (t.kind == MissionOutcome::Kind::download && status == KESTRIX_OK) {
        out.items = std::move(t.items);
    }
    return out;
}

std::optional<MissionOutcome> MissionTransfers::onUploadFrame(Transfer& t, const mav::Frame& frame,
                                                              TimePoint now) {
    switch (frame.msgid) {
        case mav::MissionRequestInt::kId:
        case mav::MissionRequest::kId: {
            const bool asInt = frame.msgid == mav::MissionRequestInt::kId;
            mav::MissionRequest m;  // the two requests share their layout
            if (asInt) {
                const auto r = *frame.decode<mav::MissionRequestInt>();
                m.seq = r.seq;
                m.target_system = r.target_system;
                m.target_component = r.target_component;
                m.mission_type = r.mission_type;
            } else {
                m = *frame.decode<mav::MissionRequest>();
            }
            if (t.kind != MissionOutcome::Kind::upload ||
                !addressedToUs(m.target_system, m.target_component) ||
                m.mission_type != mav::MavMissionType::MISSION || m.seq >= t.count) {
                return std::nullopt;
            }
            answerRequest(t, m.seq, asInt, now);
            return std::nullopt;
        }
        case mav::MissionAck::kId: {
            const auto m = *frame.decode<mav::MissionAck>();
            if (!addressedToUs(m.target_system, m.target_component) ||
                m.mission_type != mav::MavMissionType::MISSION) {
                return std::nullopt;
            }
            if (m.type == mav::MavMissionResult::ACCEPTED) {
                // An upload is taken only once the vehicle has asked for every item: an earlier
                // acceptance belongs to some other transfer.
                if (t.kind == MissionOutcome::Kind::clear || t.highestRequested == t.count - 1) {
                    return finish(t, KESTRIX_OK, {});
                }
                return std::nullopt;
            }
            return finish(t, missionRefusalStatus(m.type),
                          describeVehicle(t.target.key()) + " refused the " + kindName(t.kind) + ": " +
                              missionResultText(m.type));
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
            if (t.waiting != Waiting::count || !addressedToUs(m.target_system, m.target_component) ||
                m.mission_type != mav::MavMissionType::MISSION) {
                return std::nullopt;
            }
            progressed(t, now);
            t.count = m.count;
            if (t.count == 0) {
                sendAck(t);
                return finish(t, KESTRIX_OK, {});
            }
            t.waiting = Waiting::item;
            resend(t, now);
            return std::nullopt;
        }
        case mav::MissionItemInt::kId:
        case mav::MissionItem::kId: {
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
            if (t.waiting != Waiting::item || !addressedToUs(system, component) ||
                type != mav::MavMissionType::MISSION || item.seq != t.items.size()) {
                return std::nullopt;  // not ours, or a copy of an item we have
            }
            progressed(t, now);
            t.items.push_back(item);
            if (t.items.size() == t.count) {
                sendAck(t);
                return finish(t, KESTRIX_OK, {});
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
    if (it == _transfers.end() || it->second.target.component != from.component) {
        return out;
    }
    Transfer& t = it->second;
    auto ended = t.kind == MissionOutcome::Kind::download ? onDownloadFrame(t, frame, now)
                                                          : onUploadFrame(t, frame, now);
    if (ended) {
        out.push_back(std::move(*ended));
        _transfers.erase(it);
    }
    return out;
}

std::vector<MissionOutcome> MissionTransfers::poll(TimePoint now) {
    std::vector<MissionOutcome> out;
    for (auto it = _transfers.begin(); it != _transfers.end();) {
        Transfer& t = it->second;
        if (t.kind == MissionOutcome::Kind::download && now - t.started >= _settings.downloadTimeout) {
            const std::string who = describeVehicle(t.target.key());
            out.push_back(finish(
                t, KESTRIX_ERR_TIMEOUT,
                "mission download timed out: " + who + " sent " + std::to_string(t.items.size()) + " of " +
                    (t.waiting == Waiting::count ? std::string("?") : std::to_string(t.count)) + " items"));
            it = _transfers.erase(it);
            continue;
        }
        if (now < t.deadline) {
            ++it;
            continue;
        }
        if (t.kind != MissionOutcome::Kind::download && t.attempt + 1 >= _settings.attempts) {
            const std::string who = describeVehicle(t.target.key());
            std::string text = who + " did not answer the " + kindName(t.kind);
            if (t.kind == MissionOutcome::Kind::upload && !t.highestRequested) {
                text += " (no request for the first item)";
            } else if (t.kind == MissionOutcome::Kind::upload && t.waiting == Waiting::ack) {
                text = who + " did not acknowledge the mission upload after its last item";
            } else if (t.kind == MissionOutcome::Kind::upload) {
                text = who + " stopped answering the mission upload after asking for item " +
                       std::to_string(*t.highestRequested) + " of " + std::to_string(t.count);
            }
            out.push_back(finish(t, KESTRIX_ERR_TIMEOUT, std::move(text)));
            it = _transfers.erase(it);
            continue;
        }
        ++t.attempt;
        t.timeout->timedOut();
        resend(t, now);
        ++it;
    }
    return out;
}

std::vector<MissionOutcome> MissionTransfers::endVehicle(VehicleKey vehicle, std::int32_t status,
                                                         const std::string& text) {
    std::vector<MissionOutcome> out;
    const auto it = _transfers.find(vehicle);
    if (it != _transfers.end()) {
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
    _transfers.clear();
    return out;
}

}  // namespace vantrel
