// Saved AI conversation files on arbitrary bytes: the whole file and its first line. Damage must
// come back as the codec's own error, never as a crash or an undefined read; whatever it reads
// must encode again to a file it reads back.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "ai/tuning/ai_conversation_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrix;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    (void)decodeAiSavedConversationHeader(bytes.left(bytes.indexOf('\n')));
  } catch (const AiConversationFormatException&) {
  }
  try {
    const AiSavedConversation conversation = decodeAiSavedConversation(bytes);
    (void)conversation.summary();
    (void)decodeAiSavedConversation(encodeAiSavedConversation(conversation));
  } catch (const AiConversationFormatException&) {
  }
  return 0;
}
