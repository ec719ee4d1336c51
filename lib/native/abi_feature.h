#pragma once

#include <QString>

#include "core/abi_version.h"

namespace kestrix {

// The optional feature groups of the core, each offered from an ABI minor version on.
enum class AbiFeature {
    flightModeEvents,
    flightModeCatalog,
    parameters,
    actuatorTest,
    calibration,
    rcChannels,
    fileTransfer,
    maintenanceCommands,
    controlState,
    sysHealth,
    events,
    rcCalibrationFlag,
};

inline constexpr AbiFeature kAllAbiFeatures[] = {
    AbiFeature::flightModeEvents, AbiFeature::flightModeCatalog, AbiFeature::parameters,
    AbiFeature::actuatorTest,     AbiFeature::calibration,       AbiFeature::rcChannels,
    AbiFeature::fileTransfer,     AbiFeature::maintenanceCommands, AbiFeature::controlState,
    AbiFeature::sysHealth,        AbiFeature::events,            AbiFeature::rcCalibrationFlag,
};

// The smallest ABI minor that offers the feature.
int minMinor(AbiFeature feature);
// The feature's name in messages, e.g. "flight mode callback".
QString label(AbiFeature feature);
// "AbiFeature.flightModeEvents".
QString toString(AbiFeature feature);

// Same major as required and a minor of at least the feature's minimum.
bool supports(const AbiVersion& version, AbiFeature feature);
// Throws KestrixUnsupportedException (status 4) when the version lacks the feature:
// "<label> needs ABI 0.<minMinor>; the loaded library is <version>".
void ensureSupports(const AbiVersion& version, AbiFeature feature);

}  // namespace kestrix
