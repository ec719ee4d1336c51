/*
 * Turns the autotune's phase and failure into the one status line of AutotunePanel, which picks
 * the function by the tune's status. Both functions only map values to text and keep no state.
 */
#include "tuning/px4/autotune_texts.h"

namespace kestrix {

QString autotunePhaseText(std::optional<AutotunePhase> phase) {
    // No phase means no progress report has been read yet, which is not the same as initializing.
    if (!phase) return QStringLiteral("Autotune：已送出，等待飛控回應…");
    switch (*phase) {
        case AutotunePhase::initializing: return QStringLiteral("Autotune：初始化");
        case AutotunePhase::roll: return QStringLiteral("Autotune：Roll 軸");
        case AutotunePhase::pitch: return QStringLiteral("Autotune：Pitch 軸");
        case AutotunePhase::yaw: return QStringLiteral("Autotune：Yaw 軸");
        case AutotunePhase::waitForDisarm: return QStringLiteral("等待上鎖：請降落並上鎖，飛控才會套用新的增益");
        case AutotunePhase::inProgress: return QStringLiteral("Autotune：進行中");
        case AutotunePhase::succeeded: return QStringLiteral("Autotune：完成");
    }
    return {};
}

QString autotuneFailureText(const AutotuneState& state) {
    if (!state.reason) return {};
    switch (*state.reason) {
        case AutotuneFailureReason::notSent:
            // The failure's kind is looked at only for notSent. Link, for example, gives the text
            // about the broken connection; another kind, or no failure at all, leaves the inner
            // switch and reaches the general text below.
            if (state.failure) {
                switch (state.failure->kind) {
                    case FailureKind::InvalidInput: return QStringLiteral("無法開始：載具尚未解鎖，自動調參要在飛行中進行");
                    case FailureKind::Unsupported:
                        return QStringLiteral("無法開始：這架載具或這個版本的核心不支援以指令自動調參（僅 PX4）");
                    case FailureKind::Link: return QStringLiteral("無法送出：連線中斷");
                    default: break;
                }
            }
            return QStringLiteral("無法送出自動調參指令");
        case AutotuneFailureReason::noReply:
            // The text leaves the outcome open: silence ends the polling here but says nothing
            // about the tune on the vehicle.
            return QStringLiteral("飛控沒有回應，已停止查詢進度；飛控上的自動調參可能仍在進行");
        case AutotuneFailureReason::vehicleFailed: return QStringLiteral("Autotune：失敗（飛控回報失敗）");
        case AutotuneFailureReason::refused: return QStringLiteral("Autotune：飛控拒絕或不支援這個指令");
        case AutotuneFailureReason::unknownProgress: return QStringLiteral("Autotune：飛控回報了無法判讀的進度");
    }
    return {};
}

}  // namespace kestrix
