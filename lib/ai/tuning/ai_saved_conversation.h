#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "ai/client/ai_model_option.h"
#include "ai/tuning/ai_exchange.h"

namespace kestrix {

// The header line of one saved conversation: everything the history list shows.
struct AiSavedConversationSummary {
    QString id;
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString vehicle;
    std::optional<QString> firmware;
    int exchangeCount = 0;
    // The model asked in the last exchange; the default option without exchanges.
    AiModelOption model = AiModelOption::sonnet55;
    double costUsd = 0.0;

    AiSavedConversationSummary withTitle(QString newTitle) const;

    // The title of a newly saved conversation: the question trimmed, white-space runs made
    // one blank, cut to 40 UTF-16 units plus "…" when longer.
    static QString titleFor(const QString& question);
    // A name as the operator typed it, trimmed and collapsed the same way and cut to 80 units
    // (no ellipsis); none when nothing remains.
    static std::optional<QString> cleanName(const QString& text);

    bool operator==(const AiSavedConversationSummary&) const = default;
};

// One saved conversation. id names its file; only ids matching ^[A-Za-z0-9_-]+$ are ever
// stored (the store checks).
struct AiSavedConversation {
    QString id;
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt;
    AiTuningContext context;
    std::vector<AiExchange> exchanges;

    AiSavedConversationSummary summary() const;
    AiSavedConversation withTitle(QString newTitle) const;

    bool operator==(const AiSavedConversation&) const = default;
};

}  // namespace kestrix
