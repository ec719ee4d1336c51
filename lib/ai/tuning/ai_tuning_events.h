/*
 * Defines the messages that drive the tuning assistant: each struct is one thing that happened,
 * with the data needed to handle it, and the AiTuningEvent variant joins them so that one handler
 * can take them all. Equality compares the kind of event first and then its fields, so opening and
 * deleting the same saved id stay different events. A new event has to be added to the variant as
 * well.
 */
#pragma once

#include <QString>
#include <variant>
#include <vector>

#include "ai/client/ai_model_option.h"
#include "ai/tuning/ai_exchange.h"
#include "ai/tuning/ai_image.h"

namespace kestrix {

// The dialog opened, or the settings page it opened was closed: read the settings again.
struct AiTuningOpened {
    bool operator==(const AiTuningOpened&) const = default;
};
struct AiTuningQuestionSubmitted {
    QString question;
    AiTuningContext context;  // the vehicle now, pending edits laid over
    // Compares text and context, so AiTuningContext needs an == of its own; without one this
    // operator is deleted.
    bool operator==(const AiTuningQuestionSubmitted&) const = default;
};
// Carries no id, so the handler has to know which question is in flight.
struct AiTuningCancelled {
    bool operator==(const AiTuningCancelled&) const = default;
};
struct AiTuningModelChanged {
    AiModelOption model = AiModelOption::sonnet55;
    bool operator==(const AiTuningModelChanged&) const = default;
};
struct AiTuningParamFocused {
    QString param;
    bool operator==(const AiTuningParamFocused&) const = default;
};
// `serial` is the conversation serial noted when the pictures were chosen.
struct AiTuningImagesAdded {
    std::vector<AiImageInput> images;
    int serial = 0;
    bool operator==(const AiTuningImagesAdded&) const = default;
};
struct AiTuningImageRemoved {
    // A position, not an identity: it holds only for the list the sender saw.
    int index = 0;
    bool operator==(const AiTuningImageRemoved&) const = default;
};
struct AiTuningConversationReset {
    bool operator==(const AiTuningConversationReset&) const = default;
};
struct AiTuningSaveRequested {
    bool operator==(const AiTuningSaveRequested&) const = default;
};
struct AiTuningSavedListRequested {
    bool operator==(const AiTuningSavedListRequested&) const = default;
};
struct AiTuningSavedConversationOpened {
    QString id;
    bool operator==(const AiTuningSavedConversationOpened&) const = default;
};
struct AiTuningSavedConversationDeleted {
    QString id;
    bool operator==(const AiTuningSavedConversationDeleted&) const = default;
};
// `title` as typed; the holder cleans it.
struct AiTuningSavedConversationRenamed {
    QString id;
    QString title;
    bool operator==(const AiTuningSavedConversationRenamed&) const = default;
};

using AiTuningEvent =
    std::variant<AiTuningOpened, AiTuningQuestionSubmitted, AiTuningCancelled, AiTuningModelChanged,
                 AiTuningParamFocused, AiTuningImagesAdded, AiTuningImageRemoved, AiTuningConversationReset,
                 AiTuningSaveRequested, AiTuningSavedListRequested, AiTuningSavedConversationOpened,
                 AiTuningSavedConversationDeleted, AiTuningSavedConversationRenamed>;

}  // namespace kestrix
