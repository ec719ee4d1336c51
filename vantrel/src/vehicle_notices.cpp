/*
 * Turns the status text, sensor health and event messages of vehicles into records for the event
 * sink. onFrame() hands each message to the vehicle's assembler, health tracker or event sequence,
 * and whatever that releases goes out through report(). Texts and events can be held back, so
 * poll() releases them as time passes and endVehicle() flushes the rest. The per-vehicle state in
 * _vehicles is created on the first message that needs it and lasts until endVehicle().
 */
#include "vehicle_notices.h"

#include <algorithm>

#include "mavlink/messages.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

VehicleNotices::VehicleNotices(MessageSink& sink, EventSink& events, std::uint8_t ourSystem,
                               Settings settings)
    : _sink(sink), _events(events), _ourSystem(ourSystem), _settings(settings) {}

VehicleNotices::Notices& VehicleNotices::notices(const Vehicle& vehicle) {
    auto it = _vehicles.find(vehicle.key);
    if (it == _vehicles.end()) {
        // The id is fixed here, so later reports carry the autopilot component known at this
        // moment.
        it = _vehicles.emplace(vehicle.key, Notices(vehicleIdOf(vehicle), _settings)).first;
    }
    return it->second;
}

EventSequence* VehicleNotices::sequenceOf(Notices& notices, std::uint8_t component) {
    auto it = notices.events.find(component);
    if (it == notices.events.end()) {
        // With the default of 8, a ninth component gets null while the first eight carry on.
        // Places are not freed before the vehicle ends.
        if (notices.events.size() >= _settings.maxEventSenders) {
            return nullptr;
        }
        const Route route{notices.id.link, notices.id.system};
        it = notices.events.emplace(component, EventSequence(route, component, _ourSystem, _settings.events))
                 .first;
    }
    // The pointer stays good when other components are added, since a std::map does not move its
    // elements.
    return &it->second;
}

bool VehicleNotices::onFrame(const Vehicle& vehicle, const mav::Frame& frame, TimePoint now) {
    switch (frame.msgid) {
        case mav::StatusText::kId: {
            report(notices(vehicle).texts.onStatusText(frame.compid, *frame.decode<mav::StatusText>(), now));
            return true;
        }
        case mav::SysStatus::kId: {
            // The telemetry reads it too.
            if (frame.compid == vehicle.component) {
                if (auto health = notices(vehicle).health.onSysStatus(*frame.decode<mav::SysStatus>(), now)) {
                    _events.sysHealth(*health);
                }
            }
            return false;
        }
        case mav::Event::kId:
        case mav::CurrentEventSequence::kId:
        case mav::ResponseEventError::kId: {
            Notices& n = notices(vehicle);
            EventSequence* sequence = sequenceOf(n, frame.compid);
            if (sequence == nullptr) {
                // Still true: the frame belongs to this protocol even though its sender is over
                // the limit.
                return true;
            }
            // One frame may release no events or several, for instance when it fills a gap that
            // held later ones back. The sequence also gets the sink so that it can send messages
            // to the vehicle.
            std::vector<mav::Event> ready;
            if (frame.msgid == mav::Event::kId) {
                ready = sequence->onEvent(*frame.decode<mav::Event>(), now, _sink);
            } else if (frame.msgid == mav::CurrentEventSequence::kId) {
                ready = sequence->onCurrentSequence(*frame.decode<mav::CurrentEventSequence>(), now, _sink);
            } else {
                ready = sequence->onError(*frame.decode<mav::ResponseEventError>(), now, _sink);
            }
            report(n, frame.compid, ready);
            return true;
        }
        default:
            return false;
    }
}

void VehicleNotices::poll(TimePoint now) {
    for (auto& [key, n] : _vehicles) {
        // The listener is called from inside this loop, so it must not end a vehicle: that would
        // erase the entry being visited.
        report(n.texts.poll(now));
        for (auto& [component, sequence] : n.events) {
            report(n, component, sequence.poll(now, _sink));
        }
    }
}

void VehicleNotices::endVehicle(VehicleKey vehicle) {
    const auto it = _vehicles.find(vehicle);
    if (it == _vehicles.end()) {
        return;
    }
    Notices& n = it->second;
    // Flushing comes before the erase, because n refers into the map. flush() gets no sink, so
    // nothing more is asked of a vehicle that has gone.
    report(n.texts.flush());
    for (auto& [component, sequence] : n.events) {
        report(n, component, sequence.flush());
    }
    _vehicles.erase(it);
}

void VehicleNotices::report(const std::vector<KestrixStatusText>& texts) {
    for (const KestrixStatusText& text : texts) {
        // The event sink gets each text before the listener does.
        _events.statusText(text);
        if (_textListener) {
            _textListener(text);
        }
    }
}

void VehicleNotices::report(const Notices& notices, std::uint8_t component,
                            const std::vector<mav::Event>& events) {
    for (const mav::Event& e : events) {
        KestrixEvent record{};
        // The vehicle id names the autopilot's component, while source_component names the one
        // that sent the event; they differ for events from, say, a camera.
        record.vehicle = notices.id;
        record.id = e.id;
        record.time_boot_ms = e.event_time_boot_ms;
        record.sequence = e.sequence;
        record.source_component = component;
        record.log_levels = e.log_levels;
        record.source_system = notices.id.system;
        // std::copy does not check the room, so record.arguments must be at least as long as the
        // message's array.
        std::copy(e.arguments.begin(), e.arguments.end(), record.arguments);
        _events.event(record);
    }
}

}  // namespace vantrel
