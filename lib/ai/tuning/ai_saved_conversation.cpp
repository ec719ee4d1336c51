/*
 * Derives the short forms of a saved conversation: its title, an operator's cleaned name and the
 * summary for the history list. Both kinds of name pass through one white-space helper, and the
 * withTitle methods return changed copies, leaving the original untouched.
 */
#include "ai/tuning/ai_saved_conversation.h"

#include <QRegularExpression>

namespace kestrix {

namespace {

QString collapsed(const QString& text) {
    // Without the Unicode option \s matches ASCII blanks only, and a full-width space would stay
    // in the title.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.trimmed().replace(whiteSpace, QStringLiteral(" "));
}

}  // namespace

AiSavedConversationSummary AiSavedConversationSummary::withTitle(QString newTitle) const {
    AiSavedConversationSummary copy = *this;
    copy.title = std::move(newTitle);
    return copy;
}

QString AiSavedConversationSummary::titleFor(const QString& question) {
    const QString text = collapsed(question);
    if (text.size() <= 40) return text;
    // A cut title is 41 units long, since the ellipsis comes on top of the 40.
    return text.left(40) + QStringLiteral("…");
}

std::optional<QString> AiSavedConversationSummary::cleanName(const QString& text) {
    const QString name = collapsed(text);
    if (name.isEmpty()) return std::nullopt;
    return name.left(80);
}

AiSavedConversationSummary AiSavedConversation::summary() const {
    AiSavedConversationSummary summary;
    summary.id = id;
    summary.title = title;
    summary.createdAt = createdAt;
    summary.updatedAt = updatedAt;
    summary.vehicle = context.vehicle;
    summary.firmware = context.firmware;
    summary.exchangeCount = static_cast<int>(exchanges.size());
    // The check also keeps back() off an empty vector.
    summary.model = exchanges.empty() ? aiModelFromId(std::nullopt) : exchanges.back().model;
    double cost = 0.0;
    // Recomputed from the exchanges on each call, because the conversation stores no total of its
    // own.
    for (const AiExchange& exchange : exchanges) cost += exchange.costUsd();
    summary.costUsd = cost;
    return summary;
}

AiSavedConversation AiSavedConversation::withTitle(QString newTitle) const {
    AiSavedConversation copy = *this;
    copy.title = std::move(newTitle);
    return copy;
}

}  // namespace kestrix
