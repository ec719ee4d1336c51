/*
 * Maps a failure kind to one short message, with a general text for kinds that have none of their
 * own.
 */
#include "vehicle_setup/core/write_failure_text.h"

#include "vehicle_setup/core/param_value_text.h"

namespace kestrix {

QString writeFailureText(const Failure& failure) {
    switch (failure.kind) {
        case FailureKind::ParameterMismatch:
            return QStringLiteral("飛控沒有接受這個值（目前為 ") + formatParamValue(failure.readBack, std::nullopt) +
                   QStringLiteral("）");
        case FailureKind::InvalidInput:
            // Only the message text singles out an armed vehicle, and the match is case-sensitive;
            // other invalid input gets the general text.
            if (failure.message.contains(QStringLiteral("armed"))) return QStringLiteral("飛機已解鎖，已停止寫入");
            break;
        case FailureKind::Timeout: return QStringLiteral("飛控沒有在時限內確認");
        case FailureKind::Link: return QStringLiteral("連線中斷");
        default: break;
    }
    return QStringLiteral("寫入失敗");
}

}  // namespace kestrix
