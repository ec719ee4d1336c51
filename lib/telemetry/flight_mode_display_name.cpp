/*
 * Turns PX4 flight-mode names into readable text through a fixed table and returns other names
 * unchanged.
 */
#include "telemetry/flight_mode_display_name.h"

#include <QHash>

namespace kestrix {

namespace {

const QHash<QString, QString>& px4Names() {
    // Built on the first call and shared afterwards; the language guarantees a single
    // initialisation even when threads arrive together. Keys match exactly, including case.
    static const QHash<QString, QString> names{
        {QStringLiteral("MANUAL"), QStringLiteral("Manual")},
        {QStringLiteral("STABILIZED"), QStringLiteral("Stabilized")},
        {QStringLiteral("ACRO"), QStringLiteral("Acro")},
        {QStringLiteral("RATTITUDE"), QStringLiteral("Rattitude")},
        {QStringLiteral("ALTCTL"), QStringLiteral("Altitude")},
        {QStringLiteral("POSCTL"), QStringLiteral("Position")},
        {QStringLiteral("POSITION_SLOW"), QStringLiteral("Position Slow")},
        {QStringLiteral("ORBIT"), QStringLiteral("Orbit")},
        {QStringLiteral("OFFBOARD"), QStringLiteral("Offboard")},
        {QStringLiteral("READY"), QStringLiteral("Ready")},
        {QStringLiteral("TAKEOFF"), QStringLiteral("Takeoff")},
        {QStringLiteral("HOLD"), QStringLiteral("Hold")},
        {QStringLiteral("MISSION"), QStringLiteral("Mission")},
        {QStringLiteral("RTL"), QStringLiteral("Return")},
        {QStringLiteral("LAND"), QStringLiteral("Land")},
        {QStringLiteral("PRECLAND"), QStringLiteral("Precision Land")},
        {QStringLiteral("FOLLOW"), QStringLiteral("Follow Me")},
        {QStringLiteral("VTOL_TAKEOFF"), QStringLiteral("VTOL Takeoff")},
        {QStringLiteral("CRUISE"), QStringLiteral("Altitude Cruise")},
        {QStringLiteral("TERMINATION"), QStringLiteral("Termination")},
        {QStringLiteral("AUTO"), QStringLiteral("Auto")},
    };
    return names;
}

}  // namespace

QString flightModeDisplayName(const QString& name, AutopilotKind autopilot) {
    // Must come before the lookup, because other autopilots share some names: RTL becomes Return
    // for PX4 but stays RTL for ArduPilot.
    if (autopilot != AutopilotKind::px4) return name;
    // The second argument is the fallback: ALTCTL becomes Altitude, while a PX4 name without an
    // entry appears as reported instead of as empty text.
    return px4Names().value(name, name);
}

}  // namespace kestrix
