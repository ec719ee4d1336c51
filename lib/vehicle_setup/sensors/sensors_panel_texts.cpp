/*
 * Supplies the English wording of the sensors panels: titles, button labels, help and compass
 * headings. Each text is worked out afresh from the arguments, with no state kept between calls.
 * The section picks the sentence, and the alternative held by the config variant adjusts it where
 * autopilots or vehicle kinds differ. The pressure button takes its wording from the pressure
 * title, so a change to the title reaches the button too.
 */
#include "vehicle_setup/sensors/sensors_panel_texts.h"

#include <QStringList>

namespace kestrix {

namespace {

// Empty for a config that is not ArduPilot's. An empty optional compares unequal to every vehicle
// kind, so callers can test for plane or sub directly without first asking which autopilot it is.
std::optional<ArduPilotSensorsVehicle> arduVehicle(const SensorsConfig& config) {
    if (const auto* ardu = std::get_if<ArduPilotSensorsConfig>(&config)) return ardu->vehicle;
    return std::nullopt;
}

}  // namespace

QString sensorsSectionTitle(SensorsSection section, const SensorsConfig& config) {
    switch (section) {
        case SensorsSection::compass: return QStringLiteral("Compass");
        case SensorsSection::gyroscope: return QStringLiteral("Gyroscope");
        case SensorsSection::accelerometer: return QStringLiteral("Accelerometer");
        case SensorsSection::levelHorizon: return QStringLiteral("Level Horizon");
        case SensorsSection::airspeed: return QStringLiteral("Airspeed");
        // Only an ArduPilot plane gets the combined title. Any other config, including one with no
        // vehicle kind, falls to "Pressure".
        case SensorsSection::pressure:
            return arduVehicle(config) == ArduPilotSensorsVehicle::plane ? QStringLiteral("Baro/Airspeed")
                                                                         : QStringLiteral("Pressure");
        case SensorsSection::compassMot: return QStringLiteral("CompassMot");
        case SensorsSection::orientations: return QStringLiteral("Orientations");
        case SensorsSection::sensorSettings: return QStringLiteral("Sensor Settings");
    }
    // The switch has no default, so a compiler can warn when a new section is left out. A value
    // outside the enumerators ends here with an empty title.
    return {};
}

QString sensorsButtonLabel(SensorsSection section, const SensorsConfig& config) {
    switch (section) {
        case SensorsSection::compass: return QStringLiteral("Calibrate Compass");
        case SensorsSection::gyroscope:
            return std::holds_alternative<ArduPilotSensorsConfig>(config) ? QStringLiteral("Calibrate Gyro")
                                                                          : QStringLiteral("Calibrate Gyroscope");
        case SensorsSection::accelerometer: return QStringLiteral("Calibrate Accelerometer");
        // The same words as the section title, without the "Calibrate" that the other sensors get.
        case SensorsSection::levelHorizon: return QStringLiteral("Level Horizon");
        case SensorsSection::airspeed: return QStringLiteral("Calibrate Airspeed");
        // Built on the title: an ArduPilot plane reads "Calibrate Baro/Airspeed", everything else
        // "Calibrate Pressure".
        case SensorsSection::pressure: return QStringLiteral("Calibrate ") + sensorsSectionTitle(section, config);
        case SensorsSection::compassMot: return QStringLiteral("CompassMot");
        // These sections hold settings and have no calibration to start, so they leave the switch
        // for the empty label.
        case SensorsSection::orientations:
        case SensorsSection::sensorSettings: break;
    }
    return {};
}

QString sensorsHelpText(SensorsSection section, const SensorsConfig& config) {
    const bool ardu = std::holds_alternative<ArduPilotSensorsConfig>(config);
    switch (section) {
        case SensorsSection::compass:
            return QStringLiteral(
                "For Compass calibration you will need to rotate your vehicle through a number of positions.");
        case SensorsSection::gyroscope:
            return QStringLiteral(
                "For Gyroscope calibration you will need to place your vehicle on a surface and leave it still.");
        case SensorsSection::accelerometer: {
            QString text = QStringLiteral(
                "For Accelerometer calibration you will need to place your vehicle on all six sides on a perfectly "
                "level surface and hold it still in each orientation for a few seconds.");
            // The added paragraph explains the simple variant, which the confirmation can offer
            // for ArduPilot. The panel passes this same text to that confirmation as its body.
            if (ardu) {
                text += QStringLiteral(
                    "\n\nSimple accelerometer calibration is less precise but allows calibrating without rotating "
                    "the vehicle. Use it for a large or heavy vehicle.");
            }
            return text;
        }
        case SensorsSection::levelHorizon:
            return QStringLiteral(
                "To level the horizon you need to place the vehicle in its level flight position and leave still.");
        case SensorsSection::airspeed:
            return QStringLiteral(
                "For Airspeed calibration you will need to keep your airspeed sensor out of any wind and then blow "
                "across the sensor. Do not touch the sensor or obstruct any holes during the calibration.");
        case SensorsSection::pressure: {
            const auto vehicle = arduVehicle(config);
            // Only a sub speaks of depth. An empty vehicle kind takes the altitude wording, as
            // does a plane, which then gets the airspeed sentences below because its pressure
            // calibration covers that sensor as well.
            QString text = QStringLiteral("Pressure calibration will set the ") +
                           (vehicle == ArduPilotSensorsVehicle::sub ? QStringLiteral("depth")
                                                                     : QStringLiteral("altitude")) +
                           QStringLiteral(" to zero at the current pressure reading.");
            if (vehicle == ArduPilotSensorsVehicle::plane) {
                text += QStringLiteral(
                    " To calibrate the airspeed sensor shield it from the wind. Do not touch the sensor or obstruct "
                    "any holes during the calibration.");
            }
            return text;
        }
        case SensorsSection::compassMot:
            return QStringLiteral(
                "This is recommended for vehicles that have only an internal compass and on vehicles where there is "
                "significant interference on the compass from the motors, power wires, etc. CompassMot only works "
                "well if you have a battery current monitor because the magnetic interference is linear with "
                "current drawn.");
        case SensorsSection::orientations:
        case SensorsSection::sensorSettings: break;
    }
    return {};
}

// Joins the facts that are known about a compass into one bracketed list. A flag that is not set
// adds no word: number 1 with no primary flag and external false gives "Compass 1 (internal)".
// With neither flag set the brackets are dropped as well.
QString compassLabel(const ArduPilotCompass& compass) {
    QStringList words;
    // The outer test asks whether the flag is known, the inner one reads its value. A known false
    // is therefore "secondary", which differs from a missing flag.
    if (compass.primary) words << (*compass.primary ? QStringLiteral("primary") : QStringLiteral("secondary"));
    if (compass.external) words << (*compass.external ? QStringLiteral("external") : QStringLiteral("internal"));
    if (words.isEmpty()) return QStringLiteral("Compass %1").arg(compass.number);
    // The number fills %1 first and the joined words then fill %2, the lowest marker left, so the
    // order of the two calls matters.
    return QStringLiteral("Compass %1 (%2)").arg(compass.number).arg(words.join(QStringLiteral(", ")));
}

}  // namespace kestrix
