/*
 * Stands in for the sound, data sources and state holders behind the alert code, and builds the
 * models that tests feed them. The fake sources hand out the stream of a public controller, so
 * what a test adds there reaches the code under test. The fake holders skip the sources: push()
 * sets their state directly. The event builders lay out argument bytes by hand, so their offsets
 * must match what the decoder reads.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/bloc.h"
#include "core/cubit.h"
#include "core/stream.h"
#include "native/autopilot_event_data_source.h"
#include "native/status_text_data_source.h"
#include "native/sys_health_data_source.h"
#include "telemetry/alert_sound.h"
#include "telemetry/messages_bloc.h"
#include "telemetry/telemetry_state.h"
#include "telemetry/vehicle_health_bloc.h"

namespace kestrix::test {

class FakeAlertSound final : public AlertSound {
  public:
    void play() override { ++plays; }
    int plays = 0;
};

class FakeStatusTextSource final : public StatusTextDataSource {
  public:
    Stream<StatusTextModel> texts() override { return controller.stream(); }
    void send(int systemId, int severity, const QString& text) { controller.add({systemId, severity, text}); }
    StreamController<StatusTextModel> controller{StreamOptions{.broadcast = true, .sync = true}};
};

class FakeSysHealthSource final : public SysHealthDataSource {
  public:
    Stream<SysHealthModel> updates() override { return controller.stream(); }
    StreamController<SysHealthModel> controller{StreamOptions{.broadcast = true, .sync = true}};
};

class FakeEventSource final : public AutopilotEventDataSource {
  public:
    Stream<AutopilotEventModel> events() override { return controller.stream(); }
    StreamController<AutopilotEventModel> controller{StreamOptions{.broadcast = true, .sync = true}};
};

// State holders the test sets directly.
class FakeTelemetryHolder final : public Cubit<TelemetryState> {
  public:
    FakeTelemetryHolder() : Cubit(TelemetryState{}) {}
    void push(TelemetryState state) { emitState(std::move(state)); }
};

class FakeHealthHolder final : public Cubit<VehicleHealthState> {
  public:
    FakeHealthHolder() : Cubit(VehicleHealthState{}) {}
    void push(VehicleHealthState state) { emitState(std::move(state)); }
};

class FakeMessagesHolder final : public Bloc<MessagesState, MessagesEvent> {
  public:
    FakeMessagesHolder() : Bloc(MessagesState{}) {
        // Accepts the request but does nothing, so subscribing leaves the pushed messages in
        // place.
        on<MessagesSubscriptionRequested>(
            [](const MessagesSubscriptionRequested&, Emitter<MessagesState>) {});
        // Clearing really empties the state, so a widget that sends this event sees its list go.
        on<MessagesCleared>(
            [](const MessagesCleared&, Emitter<MessagesState> emitter) { emitter(MessagesState{}); });
    }
    void push(std::vector<VehicleMessage> messages) { emitState(MessagesState{std::move(messages)}); }
};

// Writes `value` lowest byte first: 0x0102 at offset 1 puts 0x02 in byte 1 and 0x01 in byte 2. The
// array must already hold offset + 4 bytes.
inline void putU32(QByteArray& bytes, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// PX4's arming-check summary as the core delivers it: 40 argument bytes, chunk index first.
inline AutopilotEventModel armingSummaryEvent(int systemId, std::uint32_t errors, std::uint32_t warnings,
                                              std::uint32_t canArm, int size = 40, char chunk = 0) {
    // `size` must be at least 1, since the chunk index is written in any case.
    QByteArray arguments(size, '\0');
    arguments[0] = chunk;
    // The index byte and three masks of four bytes need 1 + 12 = 13 bytes. A shorter size gives a
    // truncated event with no masks.
    if (size >= 13) {
        putU32(arguments, 1, errors);
        putU32(arguments, 5, warnings);
        putU32(arguments, 9, canArm);
    }
    return {systemId, 0x1A893E0, arguments};
}

inline AutopilotEventModel healthSummaryEvent(int systemId, std::uint32_t errors, std::uint32_t warnings) {
    QByteArray arguments(40, '\0');
    // With every bit set, a reader that took this mask for the errors at offset 5 would report far
    // too many.
    putU32(arguments, 1, 0xFFFFFFFF);  // not read
    putU32(arguments, 5, errors);
    putU32(arguments, 9, warnings);
    return {systemId, 0x11D3727, arguments};
}

// Local time on one fixed day, so tests vary only the time of day.
inline QDateTime at(int hour, int minute, int second) {
    return QDateTime(QDate(2026, 1, 5), QTime(hour, minute, second));
}

// The parameters are in another order than the fields of VehicleMessage, where the time comes
// second.
inline VehicleMessage message(int id, MessageLevel level, const QString& text, const QDateTime& time,
                              int systemId = 1) {
    return VehicleMessage{id, time, level, text, systemId};
}

// A PX4 vehicle on the ground in position mode.
inline DroneStatus px4Vehicle(int systemId = 1) {
    // Returned by value, so a test can change its copy, for example to arm it.
    DroneStatus status;
    status.systemId = systemId;
    status.linkId = 1;
    status.autopilot = AutopilotKind::px4;
    status.flightMode = QStringLiteral("POSCTL");
    status.availableModes = {{QStringLiteral("MANUAL"), 65536}, {QStringLiteral("POSCTL"), 196608}};
    return status;
}

}  // namespace kestrix::test
