#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace kestrix {

// The small pictograms of the flight view, named after their Material icons and drawn with the
// painter, so no icon font is needed.
enum class StatusIcon {
    none,
    gpsOff,
    gpsNotFixed,
    gpsFixed,
    satelliteAlt,
    batteryUnknown,
    batteryStd,
    batteryAlert,
    batteryFull,
    battery3Bar,
    signalCellularConnectedNoInternet0Bar,
    signalCellularNull,
    settingsRemote,
    signalCellularAlt1Bar,
    signalCellularAlt2Bar,
    signalCellularAlt,
    emergency,
    report,
    errorOutline,
    openInFull,
    arrowDropUp,
    arrowDropDown,
    check,
};

// Draws the icon into the square centred in `box` whose side is the smaller of its sides.
void paintStatusIcon(QPainter& painter, StatusIcon icon, const QRectF& box, const QColor& color);

}  // namespace kestrix
