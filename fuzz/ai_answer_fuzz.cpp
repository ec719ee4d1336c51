// Replies of the AI service on arbitrary bytes: as a success (the answer inside, token usage) and
// as an error status. Damage must come back as the client's own error, never as a crash or a
// stack overflow.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "ai/client/ai_assistant_failure.h"
#include "ai/client/ai_json_reply.h"
#include "ai/client/ai_usage.h"
#include "ai/client/claude_reply_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrix;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const nlohmann::ordered_json reply = decodeClaudeReply(200, bytes, {});
    if (const auto usage = reply.find("usage"); usage != reply.end()) (void)parseAiUsage(*usage);
    (void)decodeAiJsonReply(reply);
  } catch (const ClaudeApiException& error) {
    (void)error.toFailure();
  }
  try {
    (void)decodeClaudeReply(429, bytes, QByteArray("7"));
  } catch (const ClaudeApiException& error) {
    (void)error.toFailure();
  }
  return 0;
}
