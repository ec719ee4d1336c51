/*
 * Produces the operator's text for a calibration step and counts what became of a finished run's
 * edits. rcCalibrationOutcome() recomputes the edits and matches them with the pending changes;
 * its counts and the armed flag then choose between the closing messages in rcCalibrationPrompt().
 */
#include "vehicle_setup/radio/rc_calibration_prompt.h"

#include "vehicle_setup/radio/rc_calibration_edits.h"

namespace kestrix {

namespace {

QString stickPrompt(const QString& title, const QString& stick, const QString& motion) {
    return QStringLiteral("把 ") + title + QStringLiteral("（") + stick + QStringLiteral("）") + motion +
           QStringLiteral("，停住不動。");
}

}  // namespace

RcCalibrationOutcome rcCalibrationOutcome(const RcCalibrationResult& result, const ParameterSet& parameters,
                                          AutopilotKind kind, const OrderedMap<double>& pending,
                                          bool armed) {
    RcCalibrationOutcome outcome;
    outcome.armed = armed;
    for (const auto& [name, value] : radioCalibrationEdits(result, parameters, kind)) {
        ++outcome.proposedEdits;
        // The value has to match as well as the name, so a pending change to the same parameter
        // with another value isn't counted as this run's edit.
        if (pending.value(name) == value) ++outcome.pendingEdits;
    }
    return outcome;
}

QString rcCalibrationPrompt(std::optional<RcCalStep> step, int stickMode, bool centeredThrottle,
                            const std::optional<QString>& message, RcCalibrationOutcome outcome) {
    if (!step) return {};
    // Any mode other than 1 gets the mode 2 wording. Only throttle and pitch swap sticks between
    // the two, so the yaw and roll texts below are fixed.
    const bool mode1 = stickMode == 1;
    const QString throttleStick = mode1 ? QStringLiteral("右搖桿上下") : QStringLiteral("左搖桿上下");
    const QString pitchStick = mode1 ? QStringLiteral("左搖桿上下") : QStringLiteral("右搖桿上下");
    const QString up = QStringLiteral("推到最上");
    const QString down = QStringLiteral("拉到最下");
    switch (*step) {
        // The throttle position asked for here has to agree with the calibrator's
        // centered-throttle setting, which decides how the throttle trim is chosen at the end.
        case RcCalStep::center:
            return centeredThrottle ? QStringLiteral("把所有搖桿放在中間（含油門），遙控器的微調歸零，然後按 Next。")
                                    : QStringLiteral("把所有搖桿放在中間、油門拉到最低，遙控器的微調歸零，然後按 Next。");
        case RcCalStep::throttleUp: return stickPrompt(QStringLiteral("Throttle"), throttleStick, up);
        case RcCalStep::throttleDown: return stickPrompt(QStringLiteral("Throttle"), throttleStick, down);
        case RcCalStep::yawRight: return QStringLiteral("把 Yaw（左搖桿左右）推到最右，停住不動。");
        case RcCalStep::yawLeft: return QStringLiteral("把 Yaw（左搖桿左右）推到最左，停住不動。");
        case RcCalStep::rollRight: return QStringLiteral("把 Roll（右搖桿左右）推到最右，停住不動。");
        case RcCalStep::rollLeft: return QStringLiteral("把 Roll（右搖桿左右）推到最左，停住不動。");
        case RcCalStep::pitchDown: return stickPrompt(QStringLiteral("Pitch"), pitchStick, down);
        case RcCalStep::pitchUp: return stickPrompt(QStringLiteral("Pitch"), pitchStick, up);
        // Written out instead of using stickPrompt(), whose ending tells the operator to hold
        // still.
        case RcCalStep::pitchCenter: return QStringLiteral("把 Pitch（") + pitchStick + QStringLiteral("）放回中間。");
        case RcCalStep::switches:
            return QStringLiteral("把所有開關與旋鈕都撥到兩端（每個至少來回一次），然後按 Next。");
        case RcCalStep::done:
            // The order of these tests matters. Any edit still pending wins, so 5 proposed and 3
            // pending reports 3. With none pending, an armed vehicle is named as the cause before
            // a discard is assumed, and the last message is left for a run that proposed nothing.
            if (outcome.pendingEdits > 0) {
                return QStringLiteral("校正完成，結果已加入下方的待套用修改（共 ") +
                       QString::number(outcome.pendingEdits) +
                       QStringLiteral(" 項），確認後滑動套用才會寫入飛控。通道對應有改變時，請重新開機飛控。");
            }
            // The setup page drops edits while the vehicle is armed; say so rather than
            // claiming the vehicle already matches.
            if (outcome.proposedEdits > 0 && outcome.armed) {
                return QStringLiteral("校正完成，但飛機已解鎖，校正結果沒有加入待套用修改。請上鎖後重新校正。");
            }
            // Discarded from the pending changes since.
            if (outcome.proposedEdits > 0) {
                return QStringLiteral("校正完成，但校正結果已從待套用修改中放棄，沒有寫入飛控。需要時請重新校正。");
            }
            return QStringLiteral("校正完成，數值和飛控目前的設定相同，沒有需要寫入的參數。");
        // The calibrator's own reason is preferred; the general text covers a failure without one.
        case RcCalStep::failed: return message.value_or(QStringLiteral("校正失敗，請重新校正。"));
    }
    return {};
}

}  // namespace kestrix
