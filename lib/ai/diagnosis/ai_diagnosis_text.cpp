/*
 * Turns a message and its diagnosis into plain text for labels and the clipboard. The full text is
 * gathered as a list of lines, where a section without entries is left out along with its heading,
 * and is joined at the end. It uses the same likelihood and solution texts that the dialog shows
 * or copies singly, so the whole and its parts read alike.
 */
#include "ai/diagnosis/ai_diagnosis_text.h"

#include <QStringList>

namespace kestrix {

namespace {

QString shortLikelihood(AiLikelihood likelihood) {
    switch (likelihood) {
        case AiLikelihood::high: return QStringLiteral("高");
        case AiLikelihood::low: return QStringLiteral("低");
        case AiLikelihood::medium: break;
    }
    return QStringLiteral("中");
}

}  // namespace

QString aiLikelihoodLabel(AiLikelihood likelihood) { return QStringLiteral("可能性") + shortLikelihood(likelihood); }

QString aiDiagnosisMessageHeader(const VehicleMessage& message) {
    return messageLevelText(message.level) + QStringLiteral("　") + formatMessageTime(message.time) +
           QStringLiteral("　機 #%1").arg(message.systemId);
}

QString aiSolutionText(const AiErrorSolution& solution) {
    QString text = solution.title;
    // A title "A" with the steps "x" and "y" gives "A\n1. x\n2. y"; without steps the title stands
    // alone, with no line break after it.
    for (std::size_t i = 0; i < solution.steps.size(); ++i)
        text += QStringLiteral("\n%1. ").arg(i + 1) + solution.steps[i];
    return text;
}

QString aiDiagnosisText(const VehicleMessage& message, const AiErrorDiagnosis& diagnosis) {
    QStringList lines;
    lines << QStringLiteral("【") + messageLevelText(message.level) + QStringLiteral("】") +
                 formatMessageTime(message.time) + QStringLiteral("　機 #%1").arg(message.systemId);
    lines << message.text;
    // The empty string becomes a blank line once joined, which sets each section off from the one
    // before.
    lines << QString() << QStringLiteral("■ 說明") << diagnosis.summary;
    if (!diagnosis.causes.empty()) {
        lines << QString() << QStringLiteral("■ 可能原因");
        for (std::size_t i = 0; i < diagnosis.causes.size(); ++i) {
            const AiErrorCause& cause = diagnosis.causes[i];
            lines << QStringLiteral("%1. ").arg(i + 1) + cause.title + QStringLiteral("（") +
                         aiLikelihoodLabel(cause.likelihood) + QStringLiteral("）");
            if (!cause.detail.isEmpty()) lines << QStringLiteral("   ") + cause.detail;
        }
    }
    if (!diagnosis.solutions.empty()) {
        lines << QString() << QStringLiteral("■ 建議解決方案");
        for (std::size_t i = 0; i < diagnosis.solutions.size(); ++i)
            lines << QStringLiteral("方案 %1：").arg(i + 1) + aiSolutionText(diagnosis.solutions[i]);
    }
    if (!diagnosis.warnings.empty()) {
        lines << QString() << QStringLiteral("■ 注意事項");
        for (const QString& warning : diagnosis.warnings) lines << QStringLiteral("・") + warning;
    }
    // An empty summary with no other sections would leave a line break after its heading; the loop
    // takes off such trailing whitespace.
    QString text = lines.join(QLatin1Char('\n'));
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
}

}  // namespace kestrix
