#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace kestrix {

// The line icons of the setup page's sidebar and panels, named after their Material icons and
// drawn with the painter, so no icon font is needed.
enum class SetupIcon {
    send,
    settingsSuggest,
    systemUpdateAlt,
    flightTakeoff,
    blurOn,
    verifiedUser,
    tune,
    viewWeek,
    sportsEsports,
    batteryStd,
    batteryAlert,
    settingsInputAntenna,
    uTurnLeft,
    healthAndSafety,
    sensors,
    air,
    speed,
    videocam,
    listAlt,
    supportAgent,
    folder,
    chevronRight,
    expandMore,
    radar,
    settingsRemote,
    linkOff,
    fence,
    home,
    flightLand,
    doNotDisturb,
    gppMaybe,
    doneAll,
    settingsBackupRestore,
    removeModerator,
};

// Draws the icon into the square centred in `box` whose side is the smaller of its sides.
void paintSetupIcon(QPainter& painter, SetupIcon icon, const QRectF& box, const QColor& color);
// The icon for buttons and rows, sharp at 1× and 2×.
QIcon setupIcon(SetupIcon icon, const QColor& color, int size = 24);

}  // namespace kestrix
