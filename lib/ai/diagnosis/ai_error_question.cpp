#include "ai/diagnosis/ai_error_question.h"

#include <algorithm>

namespace kestrix {

std::vector<VehicleMessage> recentMessagesFor(const VehicleMessage& message,
                                              const std::vector<VehicleMessage>& messages) {
    constexpr std::size_t kLimit = 30;
    std::vector<VehicleMessage> recent;
    for (const VehicleMessage& candidate : messages) {
        if (recent.size() == kLimit) break;
        if (candidate.systemId == message.systemId && candidate.id <= message.id) recent.push_back(candidate);
    }
    if (std::find(recent.begin(), recent.end(), message) == recent.end()) recent.insert(recent.begin(), message);
    std::reverse(recent.begin(), recent.end());
    return recent;
}

AiErrorVehicleState vehicleStateOf(const DroneStatus& status) {
    AiErrorVehicleState state;
    switch (status.autopilot) {
        case AutopilotKind::arduPilot: state.autopilot = QStringLiteral("ArduPilot"); break;
        case AutopilotKind::px4: state.autopilot = QStringLiteral("PX4"); break;
        default: break;
    }
    if (!status.flightMode.isEmpty()) state.flightMode = status.flightMode;
    state.armed = status.armed;
    state.batteryPercent = status.battery.remainingPercent;
    state.batteryVoltage = status.battery.voltage;
    switch (status.gnss.fixQuality) {
        case GpsFixQuality::none: state.gpsFix = QStringLiteral("no fix"); break;
        case GpsFixQuality::twoD: state.gpsFix = QStringLiteral("2D"); break;
        case GpsFixQuality::threeD: state.gpsFix = QStringLiteral("3D"); break;
        case GpsFixQuality::rtkFloat: state.gpsFix = QStringLiteral("RTK float"); break;
        case GpsFixQuality::rtkFixed: state.gpsFix = QStringLiteral("RTK fixed"); break;
        case GpsFixQuality::unknown: break;
    }
    state.satellites = status.gnss.satellites;
    return state;
}

}  // namespace kestrix
