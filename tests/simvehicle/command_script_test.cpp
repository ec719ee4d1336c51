// Scripted answers stand in for the vehicle's own: a refusal, a slow in-progress acceptance and
// silence, each with or without the command taking effect.
#include <gtest/gtest.h>

#include "mavlink/mavlink.h"
#include "vehicle_harness.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using namespace std::chrono_literals;
using testing::VehicleHarness;

TEST(CommandScript, ScriptedAnswersReplaceTheVehiclesOwn) {
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    std::vector<std::uint8_t> results_at_once;
    // Holds the acks from the start, including those in results_at_once, because the harness is
    // not cleared between the two checks.
    std::vector<std::uint8_t> results_later;
    bool armed_after;
  };
  // Each step gives a result, a progress and an optional delay. In the third case 10 goes out at
  // once and the two 300 ms steps fall within the 1 s run. The vehicle arms only where the script
  // reaches ACCEPTED; an empty script means no answer and no effect.
  const Case cases[] = {
      {"deny", {{MavResult::DENIED}}, {MavResult::DENIED}, {MavResult::DENIED}, false},
      {"silence", {}, {}, {}, false},
      {"in progress, then accepted",
       {{MavResult::IN_PROGRESS, 10}, {MavResult::IN_PROGRESS, 60, 300ms}, {MavResult::ACCEPTED, 100, 300ms}},
       {MavResult::IN_PROGRESS},
       {MavResult::IN_PROGRESS, MavResult::IN_PROGRESS, MavResult::ACCEPTED},
       true},
      {"in progress forever", {{MavResult::IN_PROGRESS, 50}}, {MavResult::IN_PROGRESS}, {MavResult::IN_PROGRESS}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VehicleHarness h;
    h.vehicle().script_command(MavCmd::COMPONENT_ARM_DISARM, c.answer);
    h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
    EXPECT_EQ(h.acks_for(MavCmd::COMPONENT_ARM_DISARM), c.results_at_once);
    h.run(1s);
    EXPECT_EQ(h.acks_for(MavCmd::COMPONENT_ARM_DISARM), c.results_later);
    EXPECT_EQ(h.snapshot().armed, c.armed_after);
  }
}

TEST(CommandScript, ProgressIsReportedAndScriptsCanBeCleared) {
  VehicleHarness h;
  h.vehicle().script_command(MavCmd::COMPONENT_ARM_DISARM, {{MavResult::IN_PROGRESS, 42}});
  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  const auto ack = h.last<CommandAck>();
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->progress, 42);
  // The ack is addressed to the sender of the command, which the harness gives as system 255,
  // component 190.
  EXPECT_EQ(ack->target_system, 255);
  EXPECT_EQ(ack->target_component, 190);
  h.vehicle().clear_command_script(MavCmd::COMPONENT_ARM_DISARM);
  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  // The scripted ack is still first in the list, so the last one is the vehicle's own answer.
  EXPECT_EQ(h.acks_for(MavCmd::COMPONENT_ARM_DISARM).back(), MavResult::ACCEPTED);
  EXPECT_TRUE(h.snapshot().armed);
}

TEST(CommandScript, CommandsForOtherSystemsAreIgnoredAndUnknownOnesUnsupported) {
  VehicleHarness h;
  // Built by hand to address system 7. The vehicle stays silent here, whereas a command it does
  // not know but that is meant for it gets an UNSUPPORTED ack.
  CommandLong other;
  other.command = MavCmd::COMPONENT_ARM_DISARM;
  other.param1 = 1;
  other.target_system = 7;
  h.send(other);
  EXPECT_TRUE(h.sent<CommandAck>().empty());
  EXPECT_FALSE(h.snapshot().armed);
  h.command(MavCmd::DO_WINCH);
  EXPECT_EQ(h.acks_for(MavCmd::DO_WINCH), std::vector<std::uint8_t>{MavResult::UNSUPPORTED});
}

}  // namespace
}  // namespace kestrix::sim
