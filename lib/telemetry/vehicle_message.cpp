/*
 * Turns raw severities and clock times into what a message shows: a level, its label and colour,
 * and a local time as text. The functions keep no state.
 */
#include "telemetry/vehicle_message.h"

#include <chrono>

#include "core/status_colors.h"

namespace kestrix {

// No range check: a negative severity counts as error, and a value above 7 as info.
MessageLevel messageLevelFromSeverity(int severity) {
    if (severity <= 3) return MessageLevel::error;
    if (severity == 4) return MessageLevel::warning;
    return MessageLevel::info;
}

QString messageLevelText(MessageLevel level) {
    switch (level) {
        case MessageLevel::info:
            return QStringLiteral("一般");
        case MessageLevel::warning:
            return QStringLiteral("警告");
        case MessageLevel::error:
            return QStringLiteral("錯誤");
    }
    // Reached only by a value outside the enumerators; the label is then empty.
    return {};
}

QColor messageLevelColor(MessageLevel level) {
    switch (level) {
        case MessageLevel::info:
            return status_colors::color(status_colors::kCyan);
        case MessageLevel::warning:
            return status_colors::color(status_colors::kAmber);
        case MessageLevel::error:
            return status_colors::color(status_colors::kPinkRed);
    }
    return {};
}

QDateTime localTimeOf(Clock::WallTime time) {
    // The cast drops fractions of a millisecond, and fromMSecsSinceEpoch yields local time.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}

QString formatMessageTime(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace kestrix
