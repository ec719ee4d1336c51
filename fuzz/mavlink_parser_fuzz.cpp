// The streaming parser on arbitrary bytes, cut into reads at places the input chooses: every
// frame it hands out must check, and every byte must be accounted for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "mavlink/mavlink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrix::mavlink;
  if (size == 0) return 0;
  // The first byte picks the read size; 0 means byte by byte.
  const std::size_t chunk = data[0] == 0 ? 1 : data[0];
  const std::span<const std::uint8_t> stream(data + 1, size - 1);
  Parser parser;
  std::uint64_t good_bytes = 0;
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    const std::size_t n = std::min(chunk, stream.size() - at);
    parser.feed(
        stream.subspan(at, n),
        [&](const Frame& f) {
          good_bytes += f.bytes.size();
          if (find_message_info(f.msgid) == nullptr || f.bytes.size() < f.payload.size()) std::abort();
          visit_message(f, [](const auto& m) { (void)m; });
        },
        [&](const Frame& f) {
          if (find_message_info(f.msgid) != nullptr) std::abort();
        });
  }
  if (good_bytes + parser.stats().bytes_dropped + parser.pending_size() != stream.size()) std::abort();
  return 0;
}
