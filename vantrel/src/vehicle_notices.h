#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "clock.h"
#include "event_sequence.h"
#include "event_sink.h"
#include "mavlink/frame.h"
#include "message_sink.h"
#include "status_text_assembler.h"
#include "sys_health_reports.h"
#include "vehicle_registry.h"

namespace vantrel {

// What vehicles tell about themselves: their status texts, sensor health and events. Lives on
// the I/O thread with the endpoint, which hands it the frames of every component of a known
// vehicle and the ticks; what it gathers goes to the event sink.
class VehicleNotices {
  public:
    struct Settings {
        StatusTextAssembler::Settings texts;
        EventSequence::Settings events;
        std::size_t maxEventSenders = 8;  // per vehicle; further senders' events are dropped
    };

    VehicleNotices(MessageSink& sink, EventSink& events, std::uint8_t ourSystem, Settings settings);
    VehicleNotices(MessageSink& sink, EventSink& events, std::uint8_t ourSystem)
        : VehicleNotices(sink, events, ourSystem, Settings{}) {}

    // A frame of any component of the vehicle; true when it was for these protocols alone.
    bool onFrame(const Vehicle& vehicle, const kestrix::mavlink::Frame& frame, TimePoint now);
    void poll(TimePoint now);
    // The vehicle is gone: held texts and events are handed on, the rest forgotten.
    void endVehicle(VehicleKey vehicle);
    // Also told every whole status text (calibrations read their progress from them).
    void setTextListener(std::function<void(const KestrixStatusText&)> listener) { _textListener = std::move(listener); }

  private:
    struct Notices {
        explicit Notices(KestrixVehicleId id, const Settings& settings)
            : id(id), texts(id, settings.texts), health(id) {}

        KestrixVehicleId id;
        StatusTextAssembler texts;
        SysHealthReports health;
        std::map<std::uint8_t, EventSequence> events;  // by sending component
    };

    Notices& notices(const Vehicle& vehicle);
    EventSequence* sequenceOf(Notices& notices, std::uint8_t component);
    void report(const std::vector<KestrixStatusText>& texts);
    void report(const Notices& notices, std::uint8_t component,
                const std::vector<kestrix::mavlink::Event>& events);

    MessageSink& _sink;
    EventSink& _events;
    std::uint8_t _ourSystem;
    Settings _settings;
    std::map<VehicleKey, Notices> _vehicles;
    std::function<void(const KestrixStatusText&)> _textListener;
};

}  // namespace vantrel
