/*
 * Checks, steps and prints gain values and supplies their hint texts. stepped() passes its result
 * through accepts(), and a thousandth of a step is the tolerance for both range checks and text.
 */
#include "vehicle_setup/tuning_config/tuning_gain.h"

#include <cmath>

#include "vehicle_setup/core/param_value_text.h"

namespace kestrix {

// The switch has no default, so a compiler can warn about an unhandled hint. flightResponse has no
// text.
QString tuningHintText(TuningHint hint) {
    switch (hint) {
        case TuningHint::rateOverall:
            return QStringLiteral("P、I、D 增益的總倍率：調高反應更快；角速率過衝（而且加大 D 也沒有改善）時調低。");
        case TuningHint::rateDifferential:
        case TuningHint::velocityDifferential:
            return QStringLiteral("阻尼：調高可減少過衝與振盪，但不要高於實際需要。");
        case TuningHint::rateIntegral: return QStringLiteral("通常不需要大幅調整；出現緩慢振盪時調低。");
        case TuningHint::attitudeProportional: return QStringLiteral("調高反應更快；姿態過衝時調低。");
        case TuningHint::yawProportional:
            return QStringLiteral("調高反應更快；姿態過衝時調低（Yaw 固定、也就是搖桿回中時才有設定值）。");
        case TuningHint::velocityProportional:
            return QStringLiteral("調高反應更快；速度過衝（而且加大 D 也沒有改善）時調低。");
        case TuningHint::velocityIntegralHorizontal:
            return QStringLiteral("調高可減少穩態誤差（例如風造成的偏移）。");
        case TuningHint::velocityIntegralVertical: return QStringLiteral("調高可減少穩態誤差。");
        case TuningHint::positionProportional:
            return QStringLiteral("調高反應更快；位置過衝時調低（懸停、也就是搖桿回中時才有設定值）。");
        case TuningHint::arduAngleP:
            return QStringLiteral("外環：把角度誤差換算成角速率指令。調高回正更快；過高會過衝、來回擺盪。");
        case TuningHint::arduRateP: return QStringLiteral("內環比例增益：調高反應更快、更緊；過高會高頻抖動。");
        case TuningHint::arduRateI: return QStringLiteral("修正持續偏差（例如重心偏移、側風）；過高會出現緩慢擺盪。");
        case TuningHint::arduRateD: return QStringLiteral("阻尼：抑制過衝；過高會放大雜訊、馬達發燙。");
        case TuningHint::flightResponse: return {};
    }
    return {};
}

bool TuningGain::accepts(double value) const {
    if (!std::isfinite(value)) return false;
    // For min 0.3 and step 0.05 the slack is 0.00005, so 0.29996 still passes.
    const double slack = step / 1000.0;
    return min - slack <= value && value <= max + slack;
}

std::optional<double> TuningGain::stepped(int n, double value) const {
    if (n == 0 || !std::isfinite(value)) return std::nullopt;
    // The grid counts from zero, not from min. An off-grid value first moves to the neighbouring
    // grid line: with step 0.05, 0.32 goes up to 0.35 and down to 0.30. The 0.001 lets a quotient
    // such as 5.9999999 count as 6.
    const double k = n > 0 ? std::floor(value / step + 0.001) : std::ceil(value / step - 0.001);
    const double factor = std::pow(10.0, decimals);
    // Rounding removes binary residue, as in 7 x 0.05 = 0.35000000000000003.
    const double candidate = std::round((k + n) * step * factor) / factor;
    if (!accepts(candidate)) return std::nullopt;
    return candidate;
}

QString tuningGainText(const TuningGain& gain, double value) {
    const QString text = QString::number(value, 'f', gain.decimals);
    // With two decimals and step 0.05, 0.333 would print as 0.33, so the general text is used.
    if (std::abs(text.toDouble() - value) > gain.step / 1000.0) return formatParamValue(value, std::nullopt);
    return text;
}

// axes must not be empty, because the fallback takes its first entry.
const TuningAxisSpec& TuningControllerSpec::axis(TuningAxis which) const {
    for (const auto& entry : axes) {
        if (entry.axis == which) return entry;
    }
    return axes.front();
}

}  // namespace kestrix
