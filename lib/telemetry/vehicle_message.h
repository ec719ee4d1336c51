#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include "core/clock.h"

namespace kestrix {

enum class MessageLevel {
    info,
    warning,
    error,
};

// MAVLink severity 0 (emergency) to 3 (error) → error, 4 → warning, 5 and above → info.
MessageLevel messageLevelFromSeverity(int severity);
// "一般", "警告", "錯誤".
QString messageLevelText(MessageLevel level);
// Cyan, amber, pink-red.
QColor messageLevelColor(MessageLevel level);

// One vehicle status text as the application received it. id: a running number per run, one
// per accepted text; time: local time of arrival; text: trimmed, never empty.
struct VehicleMessage {
    int id = 0;
    QDateTime time;
    MessageLevel level = MessageLevel::info;
    QString text;
    int systemId = 0;

    bool operator==(const VehicleMessage&) const = default;
};

// A calendar time as the local date and time the messages carry.
QDateTime localTimeOf(Clock::WallTime time);

// "YYYY-MM-DD HH:MM:SS" from the time's own local fields.
QString formatMessageTime(const QDateTime& time);

}  // namespace kestrix
