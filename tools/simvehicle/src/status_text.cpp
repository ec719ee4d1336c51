#include "status_text.h"

#include "mavlink/messages.h"
#include "mavlink/text.h"

namespace kestrix::sim {

void StatusTextSender::send(std::uint8_t severity, std::string_view text) {
  constexpr std::size_t kChunk = std::tuple_size_v<decltype(mavlink::StatusText::text)>;
  mavlink::StatusText m;
  m.severity = severity;
  if (text.size() <= kChunk) {
    mavlink::set_text(m.text, text);
    core_.send(m);
    return;
  }
  m.id = next_id_++;
  if (next_id_ == 0) next_id_ = 1;
  // A full last chunk has no NUL to end the text, so an empty chunk follows it.
  const std::size_t chunks = text.size() / kChunk + 1;
  for (std::size_t i = 0; i < chunks; ++i) {
    m.chunk_seq = static_cast<std::uint8_t>(i);
    mavlink::set_text(m.text, text.substr(std::min(text.size(), i * kChunk), kChunk));
    core_.send(m);
  }
}

}  // namespace kestrix::sim
