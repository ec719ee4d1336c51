/*
 * Decides whether a loaded native library is new enough for a given feature. minMinor maps a
 * feature to the ABI minor version it needs, supports passes that number to the version object,
 * and ensureSupports turns a refusal into an exception naming the feature and both versions. The
 * three switches have no default branch, so a new enumerator needs a case in each of them.
 */
#include "native/abi_feature.h"

#include "core/kestrix_exception.h"

namespace kestrix {

// Features may share a minor, as fileTransfer and maintenanceCommands do with 16, so the number
// does not identify a feature.
int minMinor(AbiFeature feature) {
    switch (feature) {
        case AbiFeature::flightModeEvents: return 4;
        case AbiFeature::flightModeCatalog: return 5;
        case AbiFeature::parameters: return 10;
        case AbiFeature::actuatorTest: return 12;
        case AbiFeature::calibration: return 13;
        case AbiFeature::rcChannels: return 15;
        case AbiFeature::fileTransfer: return 16;
        case AbiFeature::maintenanceCommands: return 16;
        case AbiFeature::controlState: return 17;
        case AbiFeature::sysHealth: return 18;
        case AbiFeature::events: return 18;
        case AbiFeature::rcCalibrationFlag: return 19;
    }
    // Reached only by a value that matches no case; it is then treated as needing just the minor
    // of the required base version.
    return AbiVersion::required().minor;
}

// Wording for people: ensureSupports puts it at the start of its message, so it has to read well
// before " needs ABI".
QString label(AbiFeature feature) {
    switch (feature) {
        case AbiFeature::flightModeEvents: return QStringLiteral("flight mode callback");
        case AbiFeature::flightModeCatalog: return QStringLiteral("flight mode list and switch");
        case AbiFeature::parameters: return QStringLiteral("parameters and vehicle identity");
        case AbiFeature::actuatorTest: return QStringLiteral("actuator test");
        case AbiFeature::calibration: return QStringLiteral("sensor calibration and status text");
        case AbiFeature::rcChannels: return QStringLiteral("raw RC channels");
        case AbiFeature::fileTransfer: return QStringLiteral("MAVLink FTP download and component metadata");
        case AbiFeature::maintenanceCommands: return QStringLiteral("reboot and parameter reset commands");
        case AbiFeature::controlState: return QStringLiteral("controller state and autotune");
        case AbiFeature::sysHealth: return QStringLiteral("sensor health and pre-arm checks");
        case AbiFeature::events: return QStringLiteral("events protocol");
        case AbiFeature::rcCalibrationFlag: return QStringLiteral("RC calibration start and end");
    }
    // A value without a case gives a null string here, whereas toString then gives "AbiFeature.".
    return {};
}

QString toString(AbiFeature feature) {
    const char* name = "";
    switch (feature) {
        case AbiFeature::flightModeEvents: name = "flightModeEvents"; break;
        case AbiFeature::flightModeCatalog: name = "flightModeCatalog"; break;
        case AbiFeature::parameters: name = "parameters"; break;
        case AbiFeature::actuatorTest: name = "actuatorTest"; break;
        case AbiFeature::calibration: name = "calibration"; break;
        case AbiFeature::rcChannels: name = "rcChannels"; break;
        case AbiFeature::fileTransfer: name = "fileTransfer"; break;
        case AbiFeature::maintenanceCommands: name = "maintenanceCommands"; break;
        case AbiFeature::controlState: name = "controlState"; break;
        case AbiFeature::sysHealth: name = "sysHealth"; break;
        case AbiFeature::events: name = "events"; break;
        case AbiFeature::rcCalibrationFlag: name = "rcCalibrationFlag"; break;
    }
    return QStringLiteral("AbiFeature.") + QString::fromLatin1(name);
}

bool supports(const AbiVersion& version, AbiFeature feature) { return version.supportsFeature(minMinor(feature)); }

// Returns silently when the feature is supported. For events the message starts with "events
// protocol needs ABI", followed by the required major and ".18", and ends with the version of the
// loaded library.
void ensureSupports(const AbiVersion& version, AbiFeature feature) {
    if (supports(version, feature)) {
        return;
    }
    throw KestrixUnsupportedException(label(feature) + QStringLiteral(" needs ABI ") +
                                      QString::number(AbiVersion::required().major) + u'.' +
                                      QString::number(minMinor(feature)) +
                                      QStringLiteral("; the loaded library is ") + version.toString());
}

}  // namespace kestrix
