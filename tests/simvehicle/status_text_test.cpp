/*
 * Sends texts of several lengths through a vehicle and checks how they are split into messages and
 * joined again.
 */
#include <gtest/gtest.h>

#include <string>

#include "mavlink/mavlink.h"
#include "vehicle_harness.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using testing::VehicleHarness;

TEST(StatusText, ShortTextIsOneMessageLongTextChunks) {
  struct Case {
    std::size_t length;
    std::size_t messages;
  };
  // 50 characters fit one message; a full last chunk is followed by an empty one that ends it.
  for (const Case c : {Case{12, 1}, Case{50, 1}, Case{51, 2}, Case{100, 3}, Case{127, 3}}) {
    SCOPED_TRACE(c.length);
    VehicleHarness h;
    std::string text;
    // Repeating 26 letters does not line up with chunks of 50, so swapped chunks would spoil the
    // joined text.
    for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    h.vehicle().send_status_text(MavSeverity::WARNING, text);
    const auto sent = h.sent<StatusText>();
    ASSERT_EQ(sent.size(), c.messages);
    std::string joined;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].severity, MavSeverity::WARNING);
      EXPECT_EQ(sent[i].chunk_seq, i);
      // A single message has id 0. Chunks share one non-zero id: 51 characters give chunk_seq 0
      // and 1 under it.
      EXPECT_EQ(sent[i].id != 0, c.messages > 1);
      EXPECT_EQ(sent[i].id, sent[0].id);
      joined += text_view(sent[i].text);
    }
    EXPECT_EQ(joined, text);
  }
}

}  // namespace
}  // namespace kestrix::sim
