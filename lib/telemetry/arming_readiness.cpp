/*
 * Reduces a vehicle's status and health to one arming verdict and selects the message texts that
 * explain it. watchArmingReadiness() finds the vehicle's health entry and custom mode and hands
 * both to armingReadinessOf(), which decides from its arguments alone. armingProblemMessages()
 * works separately on the message list. Nothing here keeps state between calls.
 */
#include "telemetry/arming_readiness.h"

#include <QRegularExpression>
#include <QSet>

namespace kestrix {

// Matches by mode name, and the first match in list order wins.
std::optional<std::uint32_t> currentCustomMode(const DroneStatus& status) {
    for (const FlightModeChoice& mode : status.availableModes) {
        if (mode.name == status.flightMode) return static_cast<std::uint32_t>(mode.customMode);
    }
    return std::nullopt;
}

ArmingReadiness armingReadinessOf(std::optional<std::uint32_t> customMode, const VehicleHealth* health,
                                  bool armed) {
    if (armed) return ArmingReadiness::armed;
    // A report that does not know the current mode cannot judge it, so control falls through to
    // the pre-arm bit below.
    if (health && health->armingReport && customMode &&
        health->armingReport->knownModes.contains(*customMode)) {
        const ArmingCheckReport& report = *health->armingReport;
        if (!report.armableModes.contains(*customMode)) return ArmingReadiness::notReady;
        return report.problems.empty() ? ArmingReadiness::ready : ArmingReadiness::readyWithWarnings;
    }
    if (!health || !health->prearmPassed) return ArmingReadiness::unknown;
    if (!*health->prearmPassed) return ArmingReadiness::notReady;
    return health->unhealthySensors.isEmpty() ? ArmingReadiness::ready : ArmingReadiness::readyWithWarnings;
}

ArmingReadiness watchArmingReadiness(const Cubit<VehicleHealthState>* health, const DroneStatus& status) {
    const VehicleHealth* entry = health ? health->state().of(status.systemId) : nullptr;
    return armingReadinessOf(currentCustomMode(status), entry, status.armed);
}

std::vector<VehicleMessage> armingProblemMessages(const std::vector<VehicleMessage>& messages,
                                                  const QDateTime& now, int systemId) {
    static const QRegularExpression kArmingText(QStringLiteral("^(PreArm|Arm(ing)?\\b|Preflight|Pre-flight)"),
                                                QRegularExpression::CaseInsensitiveOption);
    // The comparison below is strict, so a text exactly 90 s old is still taken.
    const QDateTime cutoff = now.addSecs(-90);
    std::vector<VehicleMessage> taken;
    QSet<QString> texts;
    for (const VehicleMessage& message : messages) {
        if (message.systemId != systemId || message.level == MessageLevel::info || message.time < cutoff)
            continue;
        // The word boundary lets "Arm: ..." and "Arming ..." match but not "Armed". The first copy
        // of a text is kept, so newest-first output depends on newest-first input.
        if (!kArmingText.match(message.text).hasMatch() || texts.contains(message.text)) continue;
        texts.insert(message.text);
        taken.push_back(message);
    }
    return taken;
}

}  // namespace kestrix
