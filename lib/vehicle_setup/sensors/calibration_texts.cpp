/*
 * Turns the state of a calibration into the sentence shown to the operator. calibrationPhaseText
 * picks by phase first, then by type and side, and hands a failed run to calibrationFailureText,
 * which picks by reason. calibrationActionFailureText is separate: it words a request that failed
 * to go out, not a run that ended. The functions keep no state.
 */
#include "vehicle_setup/sensors/calibration_texts.h"

namespace kestrix {

QString vehicleSideLabel(VehicleSide side) {
    switch (side) {
        case VehicleSide::down: return QStringLiteral("水平放置");
        case VehicleSide::up: return QStringLiteral("上下顛倒");
        case VehicleSide::noseDown: return QStringLiteral("機頭朝下");
        case VehicleSide::tailDown: return QStringLiteral("機尾朝下");
        case VehicleSide::left: return QStringLiteral("左側朝下");
        case VehicleSide::right: return QStringLiteral("右側朝下");
    }
    // Reached only with a value outside the enum; the label is then empty.
    return {};
}

QString calibrationPhaseText(const CalibrationProgress& p) {
    switch (p.phase) {
        case CalibrationPhase::starting: return QStringLiteral("等待飛控回應…");
        case CalibrationPhase::running:
            // Tested before the sides, so a motor calibration shows the throttle instruction even
            // if a side is set.
            if (p.type == CalibrationType::compassMot) {
                return QStringLiteral("慢慢推高油門到 50–75% 維持數秒，再收回油門，然後按「完成」。");
            }
            // No side is being measured at the moment. A compass run that asked for no sides is
            // done by turning the vehicle freely; if sides were asked for, the operator may pick
            // any unfinished one; otherwise the vehicle just has to stay still.
            if (!p.currentSide) {
                if (p.type == CalibrationType::compass && p.sidesAsked.empty()) {
                    return QStringLiteral("繞各軸持續旋轉載具，直到每顆羅盤都完成。");
                }
                if (!p.sidesAsked.empty()) return QStringLiteral("把載具擺到下方尚未完成的任一面並保持不動。");
                return QStringLiteral("校正中，請保持載具不動。");
            }
            // The same side needs opposite actions: with left as current side, a compass run asks
            // to keep rotating the vehicle and other types ask to hold it still.
            if (p.type == CalibrationType::compass) {
                return QStringLiteral("「") + vehicleSideLabel(*p.currentSide) + QStringLiteral("」：繞各軸持續旋轉載具。");
            }
            return QStringLiteral("「") + vehicleSideLabel(*p.currentSide) + QStringLiteral("」：保持不動，正在量測…");
        case CalibrationPhase::waitingForSide:
            if (!p.currentSide) return QStringLiteral("請依飛控要求擺放載具，再按「下一步」。");
            return QStringLiteral("請把載具「") + vehicleSideLabel(*p.currentSide) +
                   QStringLiteral("」並保持不動，再按「下一步」。");
        case CalibrationPhase::succeeded: return QStringLiteral("校正完成。請重新開機飛控後再飛行。");
        case CalibrationPhase::failed: return calibrationFailureText(p);
        case CalibrationPhase::cancelled: return QStringLiteral("已取消校正。");
    }
    return {};
}

QString calibrationFailureText(const CalibrationProgress& p) {
    switch (p.failureReason) {
        case CalibrationFailureReason::none: return QStringLiteral("校正失敗。");
        case CalibrationFailureReason::rejected:
            // A rejection that came without a detail is worded like other, so the inner switch
            // always has a value to work on.
            switch (p.rejection.value_or(CalibrationRejection::other)) {
                case CalibrationRejection::temporarilyRejected:
                    return QStringLiteral("飛控暫時拒絕：可能已解鎖、正在進行其他工作，或前置檢查未通過。");
                case CalibrationRejection::denied: return QStringLiteral("飛控拒絕這項校正。");
                case CalibrationRejection::unsupported: return QStringLiteral("飛控不支援這項校正。");
                case CalibrationRejection::failed: return QStringLiteral("飛控無法開始校正。");
                case CalibrationRejection::other: return QStringLiteral("飛控沒有接受校正指令。");
            }
            break;
        case CalibrationFailureReason::autopilot: return QStringLiteral("飛控回報校正失敗，請看下方訊息。");
        case CalibrationFailureReason::timeout: return QStringLiteral("飛控沒有回應，校正已停止。");
        case CalibrationFailureReason::linkLost: return QStringLiteral("與載具的連線中斷，校正已停止。");
        // Belongs to a run that is still going and has its own note in the run view, so it gets
        // the general sentence here.
        case CalibrationFailureReason::cancelRefused: break;
    }
    return QStringLiteral("校正失敗。");
}

QString calibrationActionFailureText(const Failure& failure) {
    // This kind gets a fixed explanation and its own message is dropped; other kinds show theirs
    // after the prefix.
    if (failure.kind == FailureKind::Unsupported) {
        return QStringLiteral("目前的核心版本不支援感測器校正，或飛控沒有這項校正。");
    }
    return QStringLiteral("無法送出：") + failure.message;
}

}  // namespace kestrix
