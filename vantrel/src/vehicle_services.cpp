/*
 * Routes requests, autopilot frames and clock ticks to the protocol objects for missions,
 * parameters, identity, FTP, calibrations and control state, and turns what they hand back into
 * event sink calls. A request starts work, then onFrame and poll carry it forward, and outcomes
 * come back as lists that the report overloads deliver. An upload differs: its outcome fulfils a
 * promise kept in _uploads under the vehicle's key. Missions, parameter lists and FTP share one
 * set of round trips, while identity and FTP share the request slots, so both shared objects
 * outlive their users and are cleared after them.
 */
#include "vehicle_services.h"

#include <algorithm>

#include "core_error.h"
#include "mavlink/enums.h"
#include "mavlink/messages.h"
#include "param_values.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

// The configured command timeout serves as both the ceiling and the starting value. It is first
// raised to the default minimum, so a timeout of zero yields maximum == initial == minimum rather
// than a ceiling below the floor.
RetryTimeout::Limits retryLimits(const CoreSettings& settings) {
    RetryTimeout::Limits limits;
    limits.maximum = std::max<Duration>(settings.commandTimeout, limits.minimum);
    limits.initial = limits.maximum;
    return limits;
}

}  // namespace

// Members are built in the order the class declares them, not the order written here. _roundTrips
// and _requestMessages must stay declared ahead of the members that receive references to them;
// this also makes them the last of the group to be destroyed.
VehicleServices::VehicleServices(MessageSink& sink, EventSink& events, const CoreSettings& settings, Log log)
    : _sink(sink),
      _events(events),
      _gcsSystem(settings.gcsSystemId),
      _gcsComponent(settings.gcsComponentId),
      _log(std::move(log)),
      _roundTrips(retryLimits(settings)),
      _missions(sink, _roundTrips, settings.gcsSystemId, settings.gcsComponentId,
                MissionTransfers::Settings{}),
      _paramLists(sink, _roundTrips, ParamDownloads::Settings{}),
      _paramWrites(sink, ParamWrites::Settings{settings.commandTimeout}),
      _identities(sink, _requestMessages, settings.gcsSystemId, settings.gcsComponentId,
                  VehicleIdentities::Settings{settings.commandTimeout}),
      _ftp(sink, events, _roundTrips, _requestMessages, settings.gcsSystemId, settings.gcsComponentId),
      _calibrations(settings.gcsSystemId, settings.gcsComponentId) {}

void VehicleServices::requireOpen() const {
    if (_closed) {
        fail(KESTRIX_ERR_CANCELED, "the core is shutting down");
    }
}

std::future<UploadResult> VehicleServices::startMissionUpload(const Vehicle& vehicle,
                                                              std::vector<KestrixMissionItem> items,
                                                              std::uint64_t requestId, TimePoint now) {
    // The transfer is started before a promise exists. If startUpload throws, _uploads is
    // untouched, so a caller already waiting on an earlier upload for this vehicle keeps its
    // entry.
    requireOpen();
    _missions.startUpload(commandTargetOf(vehicle), std::move(items), requestId, now,
                          vehicle.mavAutopilot == mav::MavAutopilot::ARDUPILOTMEGA);
    std::promise<UploadResult> done;
    auto result = done.get_future();
    // There is one waiter per vehicle. Replacing an entry destroys its old promise, and a future
    // still waiting on that would get a broken_promise error. The entry stays until report() meets
    // an outcome for the same key.
    _uploads.insert_or_assign(vehicle.key, std::move(done));
    return result;
}

void VehicleServices::startMissionDownload(const Vehicle& vehicle, std::uint64_t requestId, TimePoint now) {
    requireOpen();
    _missions.startDownload(commandTargetOf(vehicle), requestId, now);
}

void VehicleServices::requestParamList(const Vehicle& vehicle, TimePoint now) {
    requireOpen();
    _paramLists.start(commandTargetOf(vehicle), now);
}

void VehicleServices::writeParam(const Vehicle& vehicle, const std::string& name, double value,
                                 std::uint8_t type, TimePoint now) {
    requireOpen();
    _paramWrites.start(commandTargetOf(vehicle), name, value, type, paramEncoding(vehicle), now);
}

void VehicleServices::requestVehicleInfo(const Vehicle& vehicle, TimePoint now) {
    requireOpen();
    _identities.request(commandTargetOf(vehicle), now);
}

// Worked out afresh on each call, because the capabilities come from the vehicle's identity and
// may become known later. Writing a parameter and reading a received value both go through here,
// so they follow the same rule.
mav::ParamEncoding VehicleServices::paramEncoding(const Vehicle& vehicle) const {
    return paramEncodingOf(vehicle.mavAutopilot, _identities.capabilities(vehicle.key));
}

KestrixVehicleInfo VehicleServices::vehicleInfo(const Vehicle& vehicle) const {
    return _identities.record(vehicle);
}

bool VehicleServices::onFrame(const Vehicle& vehicle, const mav::Frame& frame, TimePoint now) {
    // The acknowledgement of a REQUEST_MESSAGE answers the one in flight, whoever asked it (a
    // refusal of the home position is nobody's to act on); the message itself answers it too.
    std::optional<std::uint32_t> asked;
    if (frame.msgid == mav::CommandAck::kId) {
        const auto ack = *frame.decode<mav::CommandAck>();
        // IN_PROGRESS is not a final answer, so the request stays in flight. Acknowledgements
        // meant for another ground station must not release a slot held by this one.
        if (ack.command == mav::MavCmd::REQUEST_MESSAGE && ack.result != mav::MavResult::IN_PROGRESS &&
            ackIsFor(ack, _gcsSystem, _gcsComponent)) {
            // Noted before dispatch, since the handlers share these slots and may change what is
            // in flight. The slot is released only after they have seen the frame.
            asked = _requestMessages.asking(vehicle.key, now);
        }
    }
    const bool consumed = dispatch(vehicle, frame, now);
    if (asked) {
        _requestMessages.answered(vehicle.key, *asked);
    }
    // Done for frames of every kind, so a lost acknowledgement does not hold up the next asker
    // once the requested message itself has arrived.
    _requestMessages.answered(vehicle.key, frame.msgid);
    return consumed;
}

// Offers the frame to calibration first, then FTP, then the control state, then the message
// switch. The first two can claim a frame and end the search; the control state only looks at it.
// The result is true when the caller should not process the frame further.
bool VehicleServices::dispatch(const Vehicle& vehicle, const mav::Frame& frame, TimePoint now) {
    const CommandTarget from = commandTargetOf(vehicle);
    // A calibration's acknowledgements are its own, not an answer to a command.
    CalibrationRun::Events calibration;
    const bool forCalibration = _calibrations.onFrame(vehicle, frame, _sink, now, calibration);
    // Reported before the claim is checked, because a frame can produce calibration events without
    // belonging to the calibration alone.
    report(calibration);
    if (forCalibration) {
        return true;
    }
    if (_ftp.onFrame(from, frame, now)) {
        return true;
    }
    // Attitude and local position feed the telemetry record too, so they are not taken here.
    if (auto state = _controlStates.onFrame(vehicle, frame)) {
        _events.controlState(*state);
    }
    switch (frame.msgid) {
        // Both the integer and the older float forms of requests and items are taken. These frames
        // count as consumed even when the transfers produce no outcome from them.
        case mav::MissionRequestInt::kId:
        case mav::MissionRequest::kId:
        case mav::MissionAck::kId:
        case mav::MissionCount::kId:
        case mav::MissionItemInt::kId:
        case mav::MissionItem::kId:
            report(_missions.onFrame(from, frame, now));
            return true;
        case mav::ParamValue::kId: {
            const auto message = *frame.decode<mav::ParamValue>();
            const KestrixParamValue value =
                paramValueRecord(vehicleIdOf(vehicle), message, paramEncoding(vehicle));
            // The value goes out before the results, so the host has already seen the parameter
            // when it learns that a write or a list has ended. One frame can serve both, so
            // neither check excludes the other.
            _events.paramValue(value);
            report(_paramWrites.onValue(from, message, value.value, now));
            report(_paramLists.onValue(from, message, now));
            return true;
        }
        case mav::AutopilotVersion::kId:
        case mav::CommandAck::kId:
            if (auto info = _identities.onFrame(vehicle, frame, now)) {
                _events.vehicleInfo(*info);
            }
            return frame.msgid == mav::AutopilotVersion::kId;  // acknowledgements are the commands' too
        default:
            return false;
    }
}

// Drives whatever depends on time passing rather than on a frame. Identity and FTP return nothing
// to report here; FTP was given the event sink itself.
void VehicleServices::poll(TimePoint now) {
    report(_missions.poll(now));
    report(_paramLists.poll(now));
    report(_paramWrites.poll(now));
    _identities.poll(now);
    report(_calibrations.poll(now));
    _ftp.poll(now);
}

// Outcomes are delivered first, which also wakes a caller waiting on an upload. The request slots
// are forgotten only after identity and FTP, which use them.
void VehicleServices::endVehicle(VehicleKey vehicle, std::int32_t status, const std::string& why) {
    report(_missions.endVehicle(vehicle, status, why));
    report(_paramLists.endVehicle(vehicle, status));
    report(_paramWrites.endVehicle(vehicle, status));
    _identities.forget(vehicle);
    report(_calibrations.endVehicle(vehicle));
    _ftp.endVehicle(vehicle, status);
    _controlStates.forget(vehicle);
    _requestMessages.forget(vehicle);
    _roundTrips.forget(vehicle);  // after the transfers that used it
}

void VehicleServices::close() {
    if (_closed) {
        return;
    }
    // Set before anything is reported, so a request made from within one of the events below is
    // already refused. It also makes a second close, such as the destructor's, do nothing. The
    // sinks must still exist when the destructor runs.
    _closed = true;
    report(_missions.endAll(KESTRIX_ERR_CANCELED, "the core shut down during the mission transfer"));
    report(_paramLists.endAll(KESTRIX_ERR_CANCELED));
    report(_paramWrites.endAll(KESTRIX_ERR_CANCELED));
    _ftp.endAll(KESTRIX_ERR_CANCELED);
}

// Takes the list by value so that each text can be moved into its result. Downloads go to the
// event sink; any other kind goes to the vehicle's waiter and is dropped if there is none.
void VehicleServices::report(std::vector<MissionOutcome> outcomes) {
    for (MissionOutcome& outcome : outcomes) {
        const VehicleKey key{outcome.vehicle.link, outcome.vehicle.system};
        if (outcome.kind == MissionOutcome::Kind::download) {
            if (outcome.status != KESTRIX_OK) {
                _log("mission download " + std::to_string(outcome.requestId) + " failed: " + outcome.text);
            }
            _events.missionDownload(outcome.requestId, outcome.vehicle, outcome.status, outcome.items);
            continue;
        }
        const auto waiter = _uploads.find(key);
        if (waiter != _uploads.end()) {
            waiter->second.set_value(UploadResult{outcome.status, std::move(outcome.text)});
            // A promise can be fulfilled only once, so the entry goes at once and a later outcome
            // finds no waiter. The caller's future keeps the result after the promise is gone.
            _uploads.erase(waiter);
        }
    }
}

void VehicleServices::startCalibration(const Vehicle& vehicle, const KestrixCalibrationRequest& request,
                                       TimePoint now) {
    requireOpen();
    report(_calibrations.start(vehicle, request, _sink, now));
}

void VehicleServices::continueCalibration(const Vehicle& vehicle, TimePoint now) {
    report(_calibrations.proceed(vehicle, _sink, now));
}

// Ends the calibration alone. Unlike endVehicle, it leaves the vehicle's transfers, identity and
// slots in place.
void VehicleServices::endCalibration(VehicleKey vehicle) { report(_calibrations.endVehicle(vehicle)); }

void VehicleServices::cancelCalibration(const Vehicle& vehicle, TimePoint now) {
    report(_calibrations.cancel(vehicle, _sink, now));
}

// The calibrations add to the list whatever the text means to them; a text that means nothing
// leaves it empty and nothing is sent.
void VehicleServices::onStatusText(const KestrixStatusText& text, TimePoint now) {
    CalibrationRun::Events events;
    _calibrations.onStatusText(text, now, events);
    report(events);
}

void VehicleServices::report(const CalibrationRun::Events& events) {
    for (const KestrixCalibrationEvent& event : events) {
        _events.calibration(event);
    }
}

void VehicleServices::report(const std::vector<KestrixParamListResult>& results) {
    for (const auto& result : results) {
        _events.paramList(result);
    }
}

void VehicleServices::report(const std::vector<KestrixParamWriteResult>& results) {
    for (const auto& result : results) {
        _events.paramWrite(result);
    }
}

}  // namespace vantrel
