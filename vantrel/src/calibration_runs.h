#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "clock.h"
#include "kestrix_core.h"
#include "mavlink/frame.h"
#include "mavlink/messages.h"
#include "message_sink.h"
#include "vehicle_registry.h"

namespace vantrel {

// One sensor calibration on one vehicle, from the start command to its one final event.
// PX4 tells its progress in "[cal]" status texts; ArduPilot asks for vehicle positions with
// ACCELCAL_VEHICLE_POS, reports compasses with MAG_CAL_PROGRESS/MAG_CAL_REPORT and CompassMot
// with COMPASSMOT_STATUS, and answers its one-shot calibrations only when they are done. The
// start is sent once: sent again it would restart the calibration on the vehicle.
class CalibrationRun {
  public:
    struct Settings {
        Duration startWait = std::chrono::seconds(5);       // no word at all after the start
        Duration silence = std::chrono::seconds(10);        // a running calibration says nothing
        Duration finalAnswer = std::chrono::seconds(60);    // one-shot calibrations answer when done
        Duration operatorWait = std::chrono::seconds(120);  // the vehicle waits to be turned
        // After a cancel, the answers that come in this long are weighed together: PX4 first
        // rejects the cancel and then, once the calibration sees it, accepts it.
        Duration cancelAnswer = std::chrono::seconds(1);
    };
    using Events = std::vector<KestrixCalibrationEvent>;

    // Throws CoreError (4) for a calibration the autopilot does not have.
    CalibrationRun(const Vehicle& vehicle, const KestrixCalibrationRequest& request, std::uint8_t ourSystem,
                   std::uint8_t ourComponent, Settings settings);

    // Sends the start; the `starting` event.
    Events start(MessageSink& sink, TimePoint now);
    // A frame of the vehicle's autopilot; true when it was this calibration's alone.
    bool onFrame(const kestrix::mavlink::Frame& frame, MessageSink& sink, TimePoint now, Events& out);
    // A whole status text of the vehicle (any component).
    void onStatusText(const KestrixStatusText& text, TimePoint now, Events& out);
    // The operator has placed the vehicle; throws CoreError (7) when nothing waits for that.
    void proceed(MessageSink& sink, TimePoint now, Events& out);
    void cancel(MessageSink& sink, TimePoint now, Events& out);
    void poll(TimePoint now, Events& out);
    void linkLost(Events& out);

    bool finished() const { return _state >= KESTRIX_CALIBRATION_SUCCEEDED; }

  private:
    struct Compass {
        bool reported = false;
        bool complete = false;
        bool ok = true;
        std::uint8_t progress = 255;
        float fitness = 0;
        bool hasFitness = false;
    };

    bool ardupilot() const;
    bool oneShot() const;  // answered only when done
    void sendLong(MessageSink& sink, std::uint16_t command, std::array<float, 7> params);
    // The COMMAND_ACK that ends (accepted) or cancels ArduPilot's CompassMot.
    void sendCompassMotAck(MessageSink& sink, std::uint8_t result);
    void setState(std::int32_t state, TimePoint now);
    void emit(Events& out, const KestrixStatusText* text = nullptr);
    void finish(std::int32_t state, std::int32_t failure, Events& out);
    void onAck(const kestrix::mavlink::CommandAck& ack, TimePoint now, Events& out);
    // An answer to our cancel; true when it was one.
    bool onCancelAnswer(const kestrix::mavlink::CommandAck& ack, Events& out);
    void onPositionRequest(std::uint32_t position, TimePoint now, Events& out);
    void onMagProgress(const kestrix::mavlink::MagCalProgress& m, TimePoint now, Events& out);
    void onMagReport(const kestrix::mavlink::MagCalReport& m, TimePoint now, Events& out);
    void onPx4Text(const KestrixStatusText& text, TimePoint now, Events& out);

    Vehicle _vehicle;
    KestrixCalibrationRequest _request;
    std::uint8_t _ourSystem;
    std::uint8_t _ourComponent;
    Settings _settings;
    std::uint16_t _startCommand = 0;
    std::int32_t _state = KESTRIX_CALIBRATION_STARTING;
    bool _answered = false;  // the vehicle took the start (or plainly runs it)
    std::int32_t _startResult = 255;
    TimePoint _deadline{};
    std::uint8_t _progress = 255;
    std::uint8_t _sidesAsked = 0;
    std::uint8_t _sidesDone = 0;
    std::uint8_t _currentSide = 0;
    std::uint32_t _position = 0;  // ArduPilot's requested vehicle position
    std::array<Compass, 3> _compasses{};
    std::uint8_t _compassMask = 0;  // the compasses ArduPilot calibrates
    float _interference = 0;
    float _current = 0;
    bool _hasMotor = false;
    bool _ended = false;  // CompassMot: we told the vehicle to end it
    // The cancel: sent and awaiting the vehicle's answers until _cancelDeadline; the last
    // refusal heard; refused for good (the calibration stays open).
    bool _cancelSent = false;
    TimePoint _cancelDeadline{};
    std::optional<std::uint8_t> _cancelRefusal;
    bool _cancelRefused = false;
};

// The calibrations of every vehicle, one at a time per vehicle.
class Calibrations {
  public:
    Calibrations(std::uint8_t ourSystem, std::uint8_t ourComponent, CalibrationRun::Settings settings = {})
        : _ourSystem(ourSystem), _ourComponent(ourComponent), _settings(settings) {}

    // Each throws CoreError: 5 while the vehicle runs one, 7 when none runs to continue or cancel.
    CalibrationRun::Events start(const Vehicle& vehicle, const KestrixCalibrationRequest& request,
                                 MessageSink& sink, TimePoint now);
    CalibrationRun::Events proceed(const Vehicle& vehicle, MessageSink& sink, TimePoint now);
    CalibrationRun::Events cancel(const Vehicle& vehicle, MessageSink& sink, TimePoint now);

    bool onFrame(const Vehicle& vehicle, const kestrix::mavlink::Frame& frame, MessageSink& sink,
                 TimePoint now, CalibrationRun::Events& out);
    void onStatusText(const KestrixStatusText& text, TimePoint now, CalibrationRun::Events& out);
    CalibrationRun::Events poll(TimePoint now);
    CalibrationRun::Events endVehicle(VehicleKey vehicle);

  private:
    CalibrationRun& running(const Vehicle& vehicle);
    void dropFinished();

    std::uint8_t _ourSystem;
    std::uint8_t _ourComponent;
    CalibrationRun::Settings _settings;
    std::map<VehicleKey, CalibrationRun> _runs;
};

}  // namespace vantrel
