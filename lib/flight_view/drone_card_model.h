#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/status_icon.h"
#include "telemetry/drone_status.h"
#include "telemetry/vehicle_freshness.h"

namespace kestrix {

// The short text and colour of a vehicle's arming readiness, from whoever judges it.
struct ReadinessLook {
    QString text;
    QColor color;

    bool operator==(const ReadinessLook&) const = default;
};
using ReadinessOf = std::function<ReadinessLook(const DroneStatus&)>;

// A small coloured tag with an optional icon.
struct CardTag {
    QString text;
    QColor color;
    StatusIcon icon = StatusIcon::none;

    bool operator==(const CardTag&) const = default;
};

// One reading of a card: the label, and the value with its colour (and an icon for status rows).
struct CardRow {
    QString label;
    QString text;
    QColor color;
    StatusIcon icon = StatusIcon::none;

    bool operator==(const CardRow&) const = default;
};

// What one fleet card shows.
struct DroneCardModel {
    int systemId = 0;
    bool selected = false;
    QColor accent;  // the border
    double borderWidth = 1;
    QColor barColor;
    QString title;
    QColor titleColor;
    std::optional<CardTag> freshnessTag;
    std::vector<CardTag> failsafeTags;
    std::vector<CardRow> rows;

    bool operator==(const DroneCardModel&) const = default;
};

// The card of a vehicle. Without a readiness judge the "狀態" row is left out.
DroneCardModel droneCardModel(const DroneStatus& status, bool selected, VehicleFreshness freshness,
                              const ReadinessOf& readinessOf);

}  // namespace kestrix
