#pragma once

#include <QRgb>
#include <QString>
#include <optional>

#include "core/failure.h"
#include "parameters/parameters_state.h"

namespace kestrix {

// The line about the parameter descriptions, none when nothing is to be said.
struct MetadataNotice {
    QString text;
    bool retry = false;  // the descriptions failed: offer "重試"
};
std::optional<MetadataNotice> parameterMetadataNotice(const ParametersState& state);

// The line about the last reboot or reset, none while idle.
struct MaintenanceNotice {
    QString text;
    QRgb color;
};
std::optional<MaintenanceNotice> parameterMaintenanceNotice(ParameterMaintenanceStatus status,
                                                            const std::optional<Failure>& failure);

// Why a maintenance command failed, as the operator reads it.
QString maintenanceFailureText(const std::optional<Failure>& failure);

}  // namespace kestrix
