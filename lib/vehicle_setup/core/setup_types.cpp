/*
 * Maps each setup section to its fixed label through one switch over the enum. The switch has no
 * default branch, so a compiler with enum warnings on can point out a section added without a
 * label. The labels are plain literals that do not pass through Qt's translation, so they read the
 * same in every locale.
 */
#include "vehicle_setup/core/setup_types.h"

namespace kestrix {

QString sectionLabel(VehicleConfigSection section) {
    switch (section) {
        case VehicleConfigSection::summary: return QStringLiteral("Summary");
        case VehicleConfigSection::actuators: return QStringLiteral("Actuators");
        case VehicleConfigSection::safety: return QStringLiteral("Safety");
        case VehicleConfigSection::rtl: return QStringLiteral("RTL 返航");
        case VehicleConfigSection::frame: return QStringLiteral("Frame");
        case VehicleConfigSection::motors: return QStringLiteral("Motors");
        case VehicleConfigSection::failsafes: return QStringLiteral("Failsafes");
        case VehicleConfigSection::flightSafety: return QStringLiteral("Flight Safety");
        case VehicleConfigSection::sensors: return QStringLiteral("Sensors");
        case VehicleConfigSection::radio: return QStringLiteral("Radio");
        case VehicleConfigSection::flightModes: return QStringLiteral("Flight Modes");
        case VehicleConfigSection::parameters: return QStringLiteral("Parameters");
        case VehicleConfigSection::pidTuning: return QStringLiteral("PID Tuning");
        case VehicleConfigSection::armingChecks: return QStringLiteral("Arming Checks");
        case VehicleConfigSection::power: return QStringLiteral("Power");
        case VehicleConfigSection::logging: return QStringLiteral("Logging");
        case VehicleConfigSection::esc: return QStringLiteral("ESC");
        case VehicleConfigSection::tuning: return QStringLiteral("Tuning");
        case VehicleConfigSection::tuningAdvanced: return QStringLiteral("Tuning - Advanced");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; the
    // caller then gets a null string.
    return {};
}

}  // namespace kestrix
