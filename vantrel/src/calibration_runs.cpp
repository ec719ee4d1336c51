/*
 * Drives a sensor calibration on a vehicle as a state machine and reports its steps as events
 * appended to the caller's list. Calibrations keeps the runs in a map by vehicle key and routes
 * frames, status texts, operator actions and clock ticks to the matching run. An input updates the
 * run's fields, moves state and deadline through setState, and mostly ends in emit, which takes a
 * snapshot of those fields. There is no timer here, so timeouts and refused cancels surface only
 * when poll is called. A finished run takes no further input, and its map entry stays until a
 * later start, cancel, poll or endVehicle removes it.
 */
#include "calibration_runs.h"

#include <cmath>
#include <cstring>
#include <string>

#include "calibration_texts.h"
#include "command_sender.h"
#include "core_error.h"
#include "mavlink/enums.h"

namespace vantrel {

namespace mav = kestrix::mavlink;
using mav::MavCmd;

namespace {

// ArduPilot asks for its accelerometer sides one at a time and gives no list beforehand, so its
// runs report all six as asked from the outset.
constexpr std::uint8_t kAllSides = KESTRIX_SIDE_DOWN | KESTRIX_SIDE_UP | KESTRIX_SIDE_NOSE_DOWN |
                                   KESTRIX_SIDE_TAIL_DOWN | KESTRIX_SIDE_LEFT | KESTRIX_SIDE_RIGHT;

// Maps ArduPilot's positions to the same side masks that PX4's texts yield, so events look alike
// for both. NOSEUP becomes TAIL_DOWN because a vehicle with its nose up stands on its tail. Zero
// means the number names no side, and onPositionRequest then ignores the request.
std::uint8_t sideOfPosition(std::uint32_t position) {
    switch (position) {
        case mav::AccelcalVehiclePos::LEVEL:
            return KESTRIX_SIDE_DOWN;
        case mav::AccelcalVehiclePos::LEFT:
            return KESTRIX_SIDE_LEFT;
        case mav::AccelcalVehiclePos::RIGHT:
            return KESTRIX_SIDE_RIGHT;
        case mav::AccelcalVehiclePos::NOSEDOWN:
            return KESTRIX_SIDE_NOSE_DOWN;
        case mav::AccelcalVehiclePos::NOSEUP:
            return KESTRIX_SIDE_TAIL_DOWN;
        case mav::AccelcalVehiclePos::BACK:
            return KESTRIX_SIDE_UP;
        default:
            return 0;
    }
}

}  // namespace

CalibrationRun::CalibrationRun(const Vehicle& vehicle, const KestrixCalibrationRequest& request,
                               std::uint8_t ourSystem, std::uint8_t ourComponent, Settings settings)
    : _vehicle(vehicle),
      _request(request),
      _ourSystem(ourSystem),
      _ourComponent(ourComponent),
      _settings(settings) {
    // ardupilot() reads _vehicle, which the initializer list has already filled. Throwing here
    // means Calibrations::start has neither sent a command nor stored a run.
    if (request.kind == KESTRIX_CALIBRATION_COMPASS_MOT && !ardupilot()) {
        // Its start parameter means airspeed calibration to other autopilots.
        fail(KESTRIX_ERR_UNSUPPORTED, "CompassMot calibration is an ArduPilot calibration; " +
                                          describeVehicle(vehicle.key) + " does not run ArduPilot");
    }
    // onAck accepts only acknowledgements of this command as answers to the start, so it must stay
    // the command that start() sends.
    _startCommand = request.kind == KESTRIX_CALIBRATION_COMPASS && ardupilot()
                        ? static_cast<std::uint16_t>(MavCmd::DO_START_MAG_CAL)
                        : static_cast<std::uint16_t>(MavCmd::PREFLIGHT_CALIBRATION);
}

bool CalibrationRun::ardupilot() const { return _vehicle.mavAutopilot == mav::MavAutopilot::ARDUPILOTMEGA; }

// Decides two things together: setState gives these kinds one fixed deadline, and onAck ends them
// on the accepting answer. It is false for other autopilots whatever the kind, as their runs end
// through status texts.
bool CalibrationRun::oneShot() const {
    if (!ardupilot()) {
        return false;
    }
    switch (_request.kind) {
        case KESTRIX_CALIBRATION_GYRO:
        case KESTRIX_CALIBRATION_ACCEL_SIMPLE:
        case KESTRIX_CALIBRATION_LEVEL:
        case KESTRIX_CALIBRATION_AIRSPEED:
        case KESTRIX_CALIBRATION_PRESSURE:
            return true;
        default:
            return false;
    }
}

void CalibrationRun::sendLong(MessageSink& sink, std::uint16_t command, std::array<float, 7> p) {
    const CommandStep step{.command = command, .param = p};
    sink.sendMessage(Route{_vehicle.key.link, _vehicle.key.system},
                     step.toLong(_vehicle.key.system, _vehicle.component, 0));
}

// Here the acknowledgement travels from us to the vehicle, with the autopilot as its target.
// proceed sends it as ACCEPTED to keep the measurement, cancel sends it as CANCELLED.
void CalibrationRun::sendCompassMotAck(MessageSink& sink, std::uint8_t result) {
    mav::CommandAck ack;
    ack.command = MavCmd::PREFLIGHT_CALIBRATION;
    ack.result = result;
    ack.target_system = _vehicle.key.system;
    ack.target_component = _vehicle.component;
    sink.sendMessage(Route{_vehicle.key.link, _vehicle.key.system}, ack);
}

// p[i] is the command's param i+1, so p[4] is param5. The parameters not set for the chosen kind
// stay zero. If the command gets lost, nothing resends it: poll ends the run once startWait, or
// finalAnswer for a one-shot kind, has passed.
CalibrationRun::Events CalibrationRun::start(MessageSink& sink, TimePoint now) {
    std::array<float, 7> p{};
    switch (_request.kind) {
        case KESTRIX_CALIBRATION_GYRO:
            p[0] = 1;
            break;
        case KESTRIX_CALIBRATION_COMPASS:
            // The branches fill different commands, in step with _startCommand. This p[2] belongs
            // to DO_START_MAG_CAL and is unrelated to the p[2] that selects the pressure
            // calibration below.
            if (ardupilot()) {
                p[2] = 1;  // every compass, saved when good
            } else {
                p[1] = 1;
            }
            break;
        // The three accelerometer kinds share param5 and differ only in its value: 1 for the full
        // one, 4 for the simple one, 2 for level.
        case KESTRIX_CALIBRATION_ACCEL:
            p[4] = 1;
            break;
        case KESTRIX_CALIBRATION_ACCEL_SIMPLE:
            p[4] = 4;
            break;
        case KESTRIX_CALIBRATION_LEVEL:
            p[4] = 2;
            break;
        // Airspeed and CompassMot likewise share param6, with 2 for the first and 1 for the
        // second.
        case KESTRIX_CALIBRATION_AIRSPEED:
            p[5] = 2;
            break;
        case KESTRIX_CALIBRATION_PRESSURE:
            p[2] = 1;
            break;
        case KESTRIX_CALIBRATION_COMPASS_MOT:
            p[5] = 1;
            break;
        default:
            break;
    }
    sendLong(sink, _startCommand, p);
    setState(KESTRIX_CALIBRATION_STARTING, now);
    Events out;
    emit(out);
    return out;
}

// Every call sets the deadline anew, even when the state stays the same, so calling it with
// RUNNING again is how a sign of life extends a run. Final states do not come through here; they
// are written to _state directly.
void CalibrationRun::setState(std::int32_t state, TimePoint now) {
    _state = state;
    if (state == KESTRIX_CALIBRATION_WAITING) {
        _deadline = now + _settings.operatorWait;
    } else if (oneShot()) {
        // A one-shot run keeps the deadline of its start. With finalAnswer at 60 s, an IN_PROGRESS
        // after 50 s moves it to RUNNING but still leaves only 10 s for the answer.
        if (state == KESTRIX_CALIBRATION_STARTING) {
            _deadline = now + _settings.finalAnswer;
        }
    } else {
        _deadline = now + (state == KESTRIX_CALIBRATION_STARTING ? _settings.startWait : _settings.silence);
    }
}

// Appends one event holding the whole current state, not just what changed, so callers must update
// the fields first. The text, if given, supplies severity and message; without one the severity is
// 255 and the message empty.
void CalibrationRun::emit(Events& out, const KestrixStatusText* text) {
    KestrixCalibrationEvent e{};
    e.request_id = _request.request_id;
    e.vehicle = vehicleIdOf(_vehicle);
    e.kind = static_cast<std::int32_t>(_request.kind);
    e.state = _state;
    // A refused cancel leaves the run open, so this failure is repeated in each event until the
    // run finishes or a new cancel clears the flag.
    e.failure = _cancelRefused && !finished() ? KESTRIX_CALIBRATION_FAILURE_CANCEL_REFUSED
                                              : KESTRIX_CALIBRATION_FAILURE_NONE;
    e.command_result = _startResult;
    e.progress = _progress;
    e.sides_asked = _sidesAsked;
    e.sides_done = _sidesDone;
    e.current_side = _currentSide;
    for (std::size_t i = 0; i < _compasses.size(); ++i) {
        const Compass& c = _compasses[i];
        // A compass not heard from is marked by 255 and NAN rather than 0, which would look like a
        // real value. With compasses 0 and 2 reported, compasses_reported becomes 1 | 4 = 5.
        e.compass_progress[i] = c.reported ? c.progress : 255;
        e.compass_fitness[i] = c.reported && c.hasFitness ? c.fitness : NAN;
        if (c.reported) {
            e.compasses_reported |= static_cast<std::uint8_t>(1u << i);
        }
        if (c.reported && c.complete) {
            e.compasses_complete |= static_cast<std::uint8_t>(1u << i);
        }
    }
    e.compass_mot_interference_pct = _hasMotor ? _interference : NAN;
    e.compass_mot_current_a = _hasMotor ? _current : NAN;
    e.severity = 255;
    if (text != nullptr) {
        e.severity = text->severity;
        std::memcpy(e.message, text->text, sizeof e.message);
        e.message[sizeof e.message - 1] = '\0';
    }
    out.push_back(e);
}

// Gives a run its one final event. The guard makes a second ending harmless: a timeout or lost
// link after success changes nothing and emits nothing.
void CalibrationRun::finish(std::int32_t state, std::int32_t failure, Events& out) {
    if (finished()) {
        return;
    }
    // The state must change before emit, which copies it. The failure is then written over the one
    // emit chose, since emit knows only about refused cancels.
    _state = state;
    emit(out);
    out.back().failure = failure;
}

// Returns true to claim the frame and false to leave it to others. A finished run claims nothing,
// even while its map entry still exists.
bool CalibrationRun::onFrame(const mav::Frame& frame, MessageSink&, TimePoint now, Events& out) {
    if (finished()) {
        return false;
    }
    switch (frame.msgid) {
        case mav::CommandAck::kId: {
            const auto ack = *frame.decode<mav::CommandAck>();
            if (!ackIsFor(ack, _ourSystem, _ourComponent)) {
                return false;  // another ground station's calibration or command
            }
            if (ack.command == MavCmd::PREFLIGHT_REBOOT_SHUTDOWN && ack.result == mav::MavResult::ACCEPTED) {
                // A restarting vehicle drops its calibration, also one it would not cancel. The
                // acknowledgement is the reboot command's too.
                finish(KESTRIX_CALIBRATION_CANCELLED, KESTRIX_CALIBRATION_FAILURE_NONE, out);
                return false;
            }
            if (ack.command == MavCmd::ACCELCAL_VEHICLE_POS) {
                return true;  // the vehicle took our "placed"
            }
            // PX4's start and every cancel that awaits an answer use the same command number, so
            // after a cancel its acknowledgements are tried as cancel answers first. Otherwise
            // onAck would take a refused cancel for the end of the calibration. IN_PROGRESS is not
            // claimed and goes on to onAck.
            if (_cancelSent && ack.command == MavCmd::PREFLIGHT_CALIBRATION && onCancelAnswer(ack, out)) {
                return true;
            }
            if (ack.command != _startCommand) {
                return false;
            }
            onAck(ack, now, out);
            return true;
        }
        case mav::CommandLong::kId: {
            const auto m = *frame.decode<mav::CommandLong>();
            if (m.command != MavCmd::ACCELCAL_VEHICLE_POS || _request.kind != KESTRIX_CALIBRATION_ACCEL) {
                return false;
            }
            // ArduPilot sends its position request as a command to us, with the position number in
            // param1. The same number later goes back to it from proceed.
            onPositionRequest(static_cast<std::uint32_t>(m.param1), now, out);
            return true;
        }
        // Compass messages are claimed for any kind of run, but only a compass calibration acts on
        // them.
        case mav::MagCalProgress::kId:
            if (_request.kind == KESTRIX_CALIBRATION_COMPASS) {
                onMagProgress(*frame.decode<mav::MagCalProgress>(), now, out);
            }
            return true;
        case mav::MagCalReport::kId:
            if (_request.kind == KESTRIX_CALIBRATION_COMPASS) {
                onMagReport(*frame.decode<mav::MagCalReport>(), now, out);
            }
            return true;
        case mav::CompassmotStatus::kId:
            if (_request.kind == KESTRIX_CALIBRATION_COMPASS_MOT) {
                const auto m = *frame.decode<mav::CompassmotStatus>();
                _hasMotor = true;
                _interference = static_cast<float>(m.interference);
                _current = m.current;
                // A measurement proves that CompassMot is running, even if the start was never
                // acknowledged, and it is what lets proceed end it.
                _answered = true;
                setState(KESTRIX_CALIBRATION_RUNNING, now);
                emit(out);
            }
            return true;
        default:
            return false;
    }
}

// Handles answers to the start command. _answered separates a refusal of the start, reported as
// REJECTED with its result, from a failure of a calibration already under way.
void CalibrationRun::onAck(const mav::CommandAck& ack, TimePoint now, Events& out) {
    const bool endsWithAnswer = oneShot() || _request.kind == KESTRIX_CALIBRATION_COMPASS_MOT;
    if (ack.result == mav::MavResult::IN_PROGRESS) {
        _answered = true;
        // A progress above 100 is no percentage, so the last known value stays.
        if (ack.progress <= 100) {
            _progress = ack.progress;
        }
        // In WAITING the state is left alone, so an IN_PROGRESS neither hides that the operator is
        // needed nor extends the operator's time.
        if (_state == KESTRIX_CALIBRATION_STARTING) {
            setState(KESTRIX_CALIBRATION_RUNNING, now);
        } else if (_state == KESTRIX_CALIBRATION_RUNNING && !oneShot()) {
            setState(KESTRIX_CALIBRATION_RUNNING, now);
        }
        emit(out);
        return;
    }
    if (ack.result == mav::MavResult::ACCEPTED) {
        // Only an answer that is the vehicle's first sign of life counts as the result of the
        // start. Later ones leave _startResult as it is.
        if (!_answered) {
            _startResult = KESTRIX_RESULT_ACCEPTED;
        }
        _answered = true;
        if (endsWithAnswer) {
            _progress = 100;
            finish(KESTRIX_CALIBRATION_SUCCEEDED, KESTRIX_CALIBRATION_FAILURE_NONE, out);
            return;
        }
        // For the kinds that go on after their answer, acceptance only leads out of STARTING. If a
        // text or position request has already moved the run on, it must not be set back to
        // RUNNING.
        if (_state == KESTRIX_CALIBRATION_STARTING) {
            if (ardupilot() && _request.kind == KESTRIX_CALIBRATION_ACCEL) {
                _sidesAsked = kAllSides;
            }
            setState(KESTRIX_CALIBRATION_RUNNING, now);
            emit(out);
        }
        return;
    }
    if (!_answered) {
        _startResult = commandResultOf(ack.result);
        finish(KESTRIX_CALIBRATION_FAILED, KESTRIX_CALIBRATION_FAILURE_REJECTED, out);
        return;
    }
    finish(
        ack.result == mav::MavResult::CANCELLED ? KESTRIX_CALIBRATION_CANCELLED : KESTRIX_CALIBRATION_FAILED,
        ack.result == mav::MavResult::CANCELLED ? KESTRIX_CALIBRATION_FAILURE_NONE
                                                : KESTRIX_CALIBRATION_FAILURE_AUTOPILOT,
        out);
}

// ACCEPTED is tested before _cancelRefused, so a vehicle that refused at first can still end the
// run later. A refusal is only noted here; poll makes it final after _cancelDeadline.
bool CalibrationRun::onCancelAnswer(const mav::CommandAck& ack, Events& out) {
    if (ack.result == mav::MavResult::IN_PROGRESS) {
        return false;
    }
    if (ack.result == mav::MavResult::ACCEPTED) {
        finish(KESTRIX_CALIBRATION_CANCELLED, KESTRIX_CALIBRATION_FAILURE_NONE, out);
        return true;
    }
    if (_cancelRefused) {
        return true;  // the vehicle says again what it said
    }
    _cancelRefusal = ack.result;  // final only if nothing better follows in time
    return true;
}

// The position field carries both sides to place and the final verdict, so SUCCESS and FAILED are
// sorted out before the number is read as a side.
void CalibrationRun::onPositionRequest(std::uint32_t position, TimePoint now, Events& out) {
    _answered = true;
    if (position == mav::AccelcalVehiclePos::SUCCESS) {
        // No further request follows the last side, so success itself has to count it as done.
        _sidesDone |= _currentSide;
        _currentSide = 0;
        _progress = 100;
        finish(KESTRIX_CALIBRATION_SUCCEEDED, KESTRIX_CALIBRATION_FAILURE_NONE, out);
        return;
    }
    if (position == mav::AccelcalVehiclePos::FAILED) {
        finish(KESTRIX_CALIBRATION_FAILED, KESTRIX_CALIBRATION_FAILURE_AUTOPILOT, out);
        return;
    }
    const std::uint8_t side = sideOfPosition(position);
    if (side == 0) {
        return;
    }
    _sidesAsked = kAllSides;
    // A repeated request for the same side marks nothing as done, but still renews the operator's
    // deadline and emits an event.
    if (_currentSide != 0 && _currentSide != side) {
        _sidesDone |= _currentSide;  // asking for the next side: the last one is taken
    }
    _currentSide = side;
    _position = position;
    int done = 0;
    // Each pass clears the lowest set bit, so the loop runs once per finished side. Two sides done
    // give 2 * 100 / 6 = 33, five give 83; 100 is set only on success.
    for (std::uint8_t bits = _sidesDone; bits != 0; bits &= static_cast<std::uint8_t>(bits - 1)) {
        ++done;
    }
    _progress = static_cast<std::uint8_t>(done * 100 / 6);
    setState(KESTRIX_CALIBRATION_WAITING, now);
    emit(out);
}

void CalibrationRun::onMagProgress(const mav::MagCalProgress& m, TimePoint now, Events& out) {
    // The id comes from the vehicle and indexes a fixed array of three, so a higher one must be
    // dropped before use.
    if (m.compass_id >= _compasses.size()) {
        return;
    }
    _answered = true;
    _compassMask = m.cal_mask;
    Compass& c = _compasses[m.compass_id];
    c.reported = true;
    c.progress = std::min<std::uint8_t>(m.completion_pct, 100);
    int sum = 0;
    int count = 0;
    // Averages over the compasses in the mask, counting one not yet heard from as 0. With two in
    // the mask, one at 50 and the other silent, the total is 25. A complete compass counts as 100
    // even if its calibration failed.
    for (std::size_t i = 0; i < _compasses.size(); ++i) {
        if ((_compassMask >> i) & 1u) {
            sum += _compasses[i].reported ? (_compasses[i].complete ? 100 : _compasses[i].progress) : 0;
            ++count;
        }
    }
    if (count > 0) {
        _progress = static_cast<std::uint8_t>(sum / count);
    }
    setState(KESTRIX_CALIBRATION_RUNNING, now);
    emit(out);
}

// Records one compass's final result and ends the run once every compass in the mask has reported.
// A single failed compass fails the whole run, but only after the others are complete.
void CalibrationRun::onMagReport(const mav::MagCalReport& m, TimePoint now, Events& out) {
    if (m.compass_id >= _compasses.size()) {
        return;
    }
    _answered = true;
    _compassMask |= m.cal_mask;
    Compass& c = _compasses[m.compass_id];
    c.reported = true;
    c.complete = true;
    c.ok = m.cal_status == mav::MagCalStatus::SUCCESS;
    c.fitness = m.fitness;
    // A fitness that is not finite is treated as absent, and emit then reports NAN.
    c.hasFitness = std::isfinite(m.fitness);
    if (c.ok) {
        c.progress = 100;
    }
    bool all = true;
    bool ok = true;
    for (std::size_t i = 0; i < _compasses.size(); ++i) {
        if ((_compassMask >> i) & 1u) {
            all = all && _compasses[i].complete;
            ok = ok && _compasses[i].ok;
        }
    }
    if (all) {
        if (ok) {
            _progress = 100;
        }
        finish(ok ? KESTRIX_CALIBRATION_SUCCEEDED : KESTRIX_CALIBRATION_FAILED,
               ok ? KESTRIX_CALIBRATION_FAILURE_NONE : KESTRIX_CALIBRATION_FAILURE_AUTOPILOT, out);
        return;
    }
    setState(KESTRIX_CALIBRATION_RUNNING, now);
    emit(out);
}

void CalibrationRun::onStatusText(const KestrixStatusText& text, TimePoint now, Events& out) {
    // Other components on the vehicle send texts too; only the autopilot's may extend or end its
    // calibration.
    if (finished() || text.component != _vehicle.component) {
        return;
    }
    if (!ardupilot()) {
        onPx4Text(text, now, out);
        return;
    }
    // ArduPilot's calibration texts have no mark; while one runs, its autopilot's texts belong to it.
    if (_state == KESTRIX_CALIBRATION_RUNNING && !oneShot()) {
        setState(KESTRIX_CALIBRATION_RUNNING, now);
    }
    emit(out, &text);
}

// Turns a PX4 text into a change of sides, progress or state. The three final kinds write _state
// themselves and return instead of calling finish, so that the final event carries the vehicle's
// text.
void CalibrationRun::onPx4Text(const KestrixStatusText& text, TimePoint now, Events& out) {
    // strnlen stops at the end of the array, as a text that fills it may have no terminator.
    const auto said = readCalibrationText(std::string_view(text.text, strnlen(text.text, sizeof text.text)));
    if (!said) {
        return;
    }
    _answered = true;
    using Kind = CalibrationText::Kind;
    // Any calibration text proves that the start got through, so STARTING becomes RUNNING unless
    // the text's kind says otherwise.
    std::int32_t next = _state == KESTRIX_CALIBRATION_STARTING ? KESTRIX_CALIBRATION_RUNNING : _state;
    switch (said->kind) {
        case Kind::done:
            _progress = 100;
            _state = KESTRIX_CALIBRATION_SUCCEEDED;
            emit(out, &text);
            return;
        case Kind::failed:
            _state = KESTRIX_CALIBRATION_FAILED;
            emit(out, &text);
            out.back().failure = KESTRIX_CALIBRATION_FAILURE_AUTOPILOT;
            return;
        case Kind::cancelled:
            _state = KESTRIX_CALIBRATION_CANCELLED;
            emit(out, &text);
            return;
        case Kind::started:
            next = KESTRIX_CALIBRATION_RUNNING;
            break;
        case Kind::progress:
            _progress = static_cast<std::uint8_t>(said->percent);
            break;
        case Kind::pending:
            // The text names only sides still to do, so finished ones are added back. After "down"
            // is done and five are pending, all six still count as asked.
            _sidesAsked |= static_cast<std::uint8_t>(said->sides | _sidesDone);
            _currentSide = 0;
            next = KESTRIX_CALIBRATION_WAITING;
            break;
        case Kind::detected:
            _sidesAsked |= said->sides;
            _currentSide = said->sides;
            next = KESTRIX_CALIBRATION_RUNNING;
            break;
        case Kind::sideDone:
            _sidesAsked |= said->sides;
            _sidesDone |= said->sides;
            _currentSide = 0;
            // While asked sides remain, the operator has to turn the vehicle. With down and up
            // asked, finishing down gives WAITING and finishing up gives RUNNING.
            next = _sidesDone == _sidesAsked ? KESTRIX_CALIBRATION_RUNNING : KESTRIX_CALIBRATION_WAITING;
            break;
        case Kind::sideAgain:
            _currentSide = 0;
            next = KESTRIX_CALIBRATION_WAITING;
            break;
        case Kind::other:
            break;
    }
    // A word from the vehicle keeps a running calibration alive; a waiting one waits for the operator.
    if (next != _state || next == KESTRIX_CALIBRATION_RUNNING) {
        setState(next, now);
    }
    emit(out, &text);
}

// The operator's go-ahead has two meanings: it ends a CompassMot, or it confirms that the vehicle
// is placed. The run does not finish here; that takes the vehicle's own answer.
void CalibrationRun::proceed(MessageSink& sink, TimePoint now, Events& out) {
    if (!finished() && _request.kind == KESTRIX_CALIBRATION_COMPASS_MOT && _answered && !_ended) {
        // ArduPilot ends CompassMot, keeping what it measured, on any COMMAND_ACK from us.
        sendCompassMotAck(sink, mav::MavResult::ACCEPTED);
        // A second call skips this branch and is rejected below, because the run is RUNNING and
        // not WAITING.
        _ended = true;
        setState(KESTRIX_CALIBRATION_RUNNING, now);
        return;
    }
    if (_state != KESTRIX_CALIBRATION_WAITING) {
        fail(KESTRIX_ERR_INVALID_STATE, "the calibration of " + describeVehicle(_vehicle.key) +
                                            " is not waiting for the vehicle to be placed");
    }
    if (!ardupilot()) {
        return;  // PX4 finds out itself which side the vehicle lies on
    }
    sendLong(sink, MavCmd::ACCELCAL_VEHICLE_POS, {static_cast<float>(_position), 0, 0, 0, 0, 0, 0});
    setState(KESTRIX_CALIBRATION_RUNNING, now);
    emit(out);
}

// Has two outcomes. Where the vehicle answers the cancel, the run stays open and onCancelAnswer or
// poll settles it; otherwise it finishes at once.
void CalibrationRun::cancel(MessageSink& sink, TimePoint now, Events& out) {
    if (finished()) {
        return;
    }
    if (!ardupilot() || _request.kind == KESTRIX_CALIBRATION_ACCEL) {
        // All zero: PX4's cancel. ArduPilot answers it UNSUPPORTED and goes on asking for
        // positions, so what the vehicle answers decides.
        sendLong(sink, MavCmd::PREFLIGHT_CALIBRATION, {});
        _cancelSent = true;
        // A new cancel forgets an earlier refusal and gets its own full waiting time.
        _cancelRefused = false;
        _cancelRefusal.reset();
        _cancelDeadline = now + _settings.cancelAnswer;
        return;
    }
    if (_request.kind == KESTRIX_CALIBRATION_COMPASS) {
        sendLong(sink, MavCmd::DO_CANCEL_MAG_CAL, {});
    } else if (_request.kind == KESTRIX_CALIBRATION_COMPASS_MOT) {
        sendCompassMotAck(sink, mav::MavResult::CANCELLED);
    }
    // ArduPilot's one-shot calibrations cannot be stopped; their answer is no longer awaited.
    finish(KESTRIX_CALIBRATION_CANCELLED, KESTRIX_CALIBRATION_FAILURE_NONE, out);
}

// Checks the cancel before the general deadline. A refused cancel leaves the run open, so the
// second check may still time it out in the same call.
void CalibrationRun::poll(TimePoint now, Events& out) {
    if (!finished() && _cancelSent && !_cancelRefused && now >= _cancelDeadline) {
        if (_cancelRefusal) {
            _cancelRefused = true;
            emit(out);
        } else {
            // No word at all: the vehicle was told, as before it could answer.
            finish(KESTRIX_CALIBRATION_CANCELLED, KESTRIX_CALIBRATION_FAILURE_NONE, out);
        }
    }
    if (!finished() && now >= _deadline) {
        finish(KESTRIX_CALIBRATION_FAILED, KESTRIX_CALIBRATION_FAILURE_TIMEOUT, out);
    }
}

void CalibrationRun::linkLost(Events& out) {
    finish(KESTRIX_CALIBRATION_FAILED, KESTRIX_CALIBRATION_FAILURE_LINK_LOST, out);
}

// ---- every vehicle ---------------------------------------------------------------------------

void Calibrations::dropFinished() {
    std::erase_if(_runs, [](const auto& entry) { return entry.second.finished(); });
}

CalibrationRun::Events Calibrations::start(const Vehicle& vehicle, const KestrixCalibrationRequest& request,
                                           MessageSink& sink, TimePoint now) {
    // A run that ended in onFrame or onStatusText is still in the map and would otherwise block
    // the new one as busy.
    dropFinished();
    if (_runs.contains(vehicle.key)) {
        fail(KESTRIX_ERR_BUSY, describeVehicle(vehicle.key) + " is already running a calibration");
    }
    CalibrationRun run(vehicle, request, _ourSystem, _ourComponent, _settings);
    auto events = run.start(sink, now);
    // The run is stored only after its start was sent, so an exception before this point leaves no
    // half-started entry behind.
    _runs.emplace(vehicle.key, std::move(run));
    return events;
}

// Checks finished() as well as presence, because an ended run can stay in the map until the next
// sweep.
CalibrationRun& Calibrations::running(const Vehicle& vehicle) {
    const auto it = _runs.find(vehicle.key);
    if (it == _runs.end() || it->second.finished()) {
        fail(KESTRIX_ERR_INVALID_STATE, "no calibration is running on " + describeVehicle(vehicle.key));
    }
    return it->second;
}

CalibrationRun::Events Calibrations::proceed(const Vehicle& vehicle, MessageSink& sink, TimePoint now) {
    CalibrationRun::Events out;
    running(vehicle).proceed(sink, now, out);
    return out;
}

CalibrationRun::Events Calibrations::cancel(const Vehicle& vehicle, MessageSink& sink, TimePoint now) {
    CalibrationRun::Events out;
    running(vehicle).cancel(sink, now, out);
    dropFinished();
    return out;
}

bool Calibrations::onFrame(const Vehicle& vehicle, const mav::Frame& frame, MessageSink& sink, TimePoint now,
                           CalibrationRun::Events& out) {
    const auto it = _runs.find(vehicle.key);
    return it != _runs.end() && it->second.onFrame(frame, sink, now, out);
}

void Calibrations::onStatusText(const KestrixStatusText& text, TimePoint now, CalibrationRun::Events& out) {
    const auto it = _runs.find(VehicleKey{text.vehicle.link, text.vehicle.system});
    if (it != _runs.end()) {
        it->second.onStatusText(text, now, out);
    }
}

CalibrationRun::Events Calibrations::poll(TimePoint now) {
    CalibrationRun::Events out;
    for (auto& [key, run] : _runs) {
        run.poll(now, out);
    }
    // Runs are erased only after the loop, so no iterator is invalidated while it walks the map.
    dropFinished();
    return out;
}

CalibrationRun::Events Calibrations::endVehicle(VehicleKey vehicle) {
    CalibrationRun::Events out;
    const auto it = _runs.find(vehicle);
    if (it != _runs.end()) {
        // The final event must be written before the run is erased. A run that had already
        // finished adds none.
        it->second.linkLost(out);
        _runs.erase(it);
    }
    return out;
}

}  // namespace vantrel
