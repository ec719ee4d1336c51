#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <stdexcept>

#include "ai/tuning/ai_saved_conversation.h"

namespace kestrix {

// Whatever keeps a saved conversation from being read.
class AiConversationFormatException : public std::runtime_error {
  public:
    explicit AiConversationFormatException(QString message);
    const QString& message() const { return _message; }
    // "AiConversationFormatException: " and the message.
    QString toString() const;

  private:
    QString _message;
};

// A saved conversation file: two UTF-8 JSON lines, the header (everything the history list
// shows) and the body (context and exchanges, pictures stored once inside the wire request).
QByteArray encodeAiSavedConversation(const AiSavedConversation& conversation);
// The whole file; throws AiConversationFormatException.
AiSavedConversation decodeAiSavedConversation(const QByteArray& text);
// The first line alone; throws AiConversationFormatException.
AiSavedConversationSummary decodeAiSavedConversationHeader(const QByteArray& line);

// "2026-03-05T08:04:09.120Z": UTC with milliseconds.
QString aiConversationTimeText(const QDateTime& time);

}  // namespace kestrix
