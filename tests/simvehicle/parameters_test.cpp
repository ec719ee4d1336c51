// Parameter tables and the parameter protocol with each autopilot's value encoding.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>

#include "mavlink/mavlink.h"
#include "vehicle_harness.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using namespace std::chrono_literals;
using testing::config_of;
using testing::VehicleHarness;

// Checks ParamTable by itself, then the same table behind the parameter protocol. The wire value
// given to this builder is already encoded the way the autopilot expects it: an integer's raw
// bytes in the float for PX4, a plain cast for ArduPilot. Protocol tests send a frame, take the
// vehicle's last ParamValue, and mostly compare it with the vehicle's own table, so that the echo
// and the stored value are both covered.
ParamSet set_of(std::string_view name, float wire, std::uint8_t type) {
  ParamSet s;
  s.target_system = 1;
  s.target_component = 1;
  set_text(s.param_id, name);
  s.param_value = wire;
  s.param_type = type;
  return s;
}

TEST(ParamTable, BuiltInTablesAreLargeAndHoldWhatTheFlightUses) {
  for (Autopilot a : {Autopilot::px4, Autopilot::ardupilot}) {
    SCOPED_TRACE(to_string(a));
    const ParamTable t = ParamTable::defaults(a);
    EXPECT_GE(t.size(), 1000u);
    const bool px4 = a == Autopilot::px4;
    for (const char* name : px4 ? std::vector<const char*>{"MPC_XY_CRUISE", "RTL_RETURN_ALT", "MIS_TAKEOFF_ALT", "MAV_SYS_ID"}
                                : std::vector<const char*>{"WPNAV_SPEED", "RTL_ALT", "LAND_SPEED", "SYSID_THISMAV"}) {
      EXPECT_NE(t.find(name), nullptr) << name;
    }
  }
}

TEST(ParamTable, ParseReportsTheLineOfABadEntry) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Line numbers count comments and blank lines too, as the second case shows. The long name has
  // 17 characters, one more than allowed.
  const Case cases[] = {
      {"1 1 A 1 6\n1 1 B x 9\n", "file:2: value is not a number"},
      {"# comment\n\n1 1 A 1 12\n", "file:3: type must be a MAV_PARAM_TYPE from 1 to 9"},
      {"1 1 A 1\n", "file:1: expected 'sysid compid NAME VALUE TYPE'"},
      {"1 1 ABCDEFGHIJKLMNOPQ 1 6\n", "file:1: parameter name longer than 16 characters"},
      {"1 1 A 1 6\n1 1 A 2 6\n", "file:2: parameter listed twice"},
  };
  for (const auto& c : cases) {
    const auto t = ParamTable::parse(c.text, "file");
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.error(), c.error);
  }
  // Tabs, a carriage return at the line's end and a trailing comment are all accepted.
  const auto ok = ParamTable::parse("1\t1\tCRUISE\t5.5\t9\r\n1 1 LIMIT 300 4 # trailing\n", "file");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->size(), 2u);
  EXPECT_EQ(ok->get_or("CRUISE", 0), static_cast<double>(5.5f));
  EXPECT_EQ(ok->find("LIMIT")->type, MavParamType::INT16);
}

TEST(ParamTable, IntegerParametersStayInTheirRange) {
  auto t = *ParamTable::parse("1 1 SMALL 5 1\n1 1 SIGNED 0 2\n", "file");
  // Type 1 is UINT8 and type 2 is INT8. 300.7 is held to the upper limit of 255, while -3.6 is
  // rounded to -4 and not cut to -3. Neither counts as a failure; only an unknown name returns
  // false.
  EXPECT_TRUE(t.set("SMALL", 300.7));
  EXPECT_EQ(t.get_or("SMALL", 0), 255);
  EXPECT_TRUE(t.set("SIGNED", -3.6));
  EXPECT_EQ(t.get_or("SIGNED", 0), -4);
  EXPECT_FALSE(t.set("MISSING", 1));
}

TEST(ParamTable, VehicleLoadsAFileAndFailsClearlyWithoutOne) {
  const std::string path = ::testing::TempDir() + "/sim_params_test.params";
  {
    // The inner scope closes the stream, so the text is on disk before the vehicle loads it.
    std::ofstream out(path);
    out << "1 1 MAV_SYS_ID 1 6\n1 1 MPC_XY_CRUISE 12 9\n";
  }
  VehicleConfig c = config_of(Autopilot::px4);
  c.params_file = path;
  c.sysid = 9;
  VehicleHarness h(c);
  EXPECT_EQ(h.vehicle().params().size(), 2u);
  EXPECT_EQ(h.vehicle().params().get_or("MAV_SYS_ID", 0), 9);  // follows the configured id
  std::remove(path.c_str());
  // With the file gone, the same configuration has to throw and not fall back to the built-in
  // table.
  EXPECT_THROW(VehicleHarness{c}, std::runtime_error);
}

TEST(ParamProtocol, Px4CarriesIntegersBytewise) {
  VehicleHarness h(config_of(Autopilot::px4));
  ParamRequestRead read;
  read.target_system = 1;
  // An index of -1 makes the vehicle look the parameter up by name.
  read.param_index = -1;
  set_text(read.param_id, "SYS_AUTOSTART");
  h.send(read);
  auto v = h.last<ParamValue>();
  ASSERT_TRUE(v);
  // The float's four bytes are the integer itself. Read as a number they would be a tiny fraction,
  // not 4001.
  EXPECT_EQ(std::bit_cast<std::int32_t>(v->param_value), 4001);
  EXPECT_EQ(v->param_type, MavParamType::INT32);
  EXPECT_EQ(v->param_count, h.vehicle().params().size());
  EXPECT_EQ(v->param_index, *h.vehicle().params().index_of("SYS_AUTOSTART"));

  h.send(set_of("SYS_AUTOSTART", std::bit_cast<float>(std::int32_t{4010}), MavParamType::INT32));
  v = h.last<ParamValue>();
  EXPECT_EQ(std::bit_cast<std::int32_t>(v->param_value), 4010);
  EXPECT_EQ(h.vehicle().params().get_or("SYS_AUTOSTART", 0), 4010);
  // PX4's echo of a write keeps the parameter's real index, where ArduPilot's carries 0xFFFF.
  EXPECT_NE(v->param_index, 0xFFFF);
}

TEST(ParamProtocol, ArduPilotCastsAndEchoesWritesWithoutIndex) {
  VehicleHarness h(config_of(Autopilot::ardupilot));
  h.send(set_of("RTL_ALT", 2500.0f, MavParamType::INT32));
  auto v = h.last<ParamValue>();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->param_value, 2500.0f);
  EXPECT_EQ(v->param_index, 0xFFFF);
  EXPECT_EQ(text_view(v->param_id), "RTL_ALT");

  ParamRequestRead read;
  read.target_system = 1;
  read.param_index = 0;
  h.send(read);
  v = h.last<ParamValue>();
  // The missing index belongs to the echo of a write; a read by index returns the index asked for.
  EXPECT_EQ(v->param_index, 0);
  EXPECT_EQ(text_view(v->param_id), h.vehicle().params().at(0).name);
}

TEST(ParamProtocol, AWriteOutsideAParametersRangeIsClampedAndEchoed) {
  VehicleHarness h(config_of(Autopilot::ardupilot));
  h.vehicle().set_param_range("RTL_ALT", 1500, 8000);
  h.send(set_of("RTL_ALT", 1000.0f, MavParamType::INT32));
  // 1000 lies below the lower limit of 1500, so the write is not refused but changed, and the echo
  // is how the sender learns of it.
  EXPECT_EQ(h.last<ParamValue>()->param_value, 1500.0f);
  EXPECT_EQ(h.vehicle().params().get_or("RTL_ALT", 0), 1500);
}

TEST(ParamProtocol, UnknownNamesGetNoAnswer) {
  VehicleHarness h(config_of(Autopilot::ardupilot));
  h.send(set_of("NO_SUCH_PARAM", 1, MavParamType::REAL32));
  ParamRequestRead read;
  read.target_system = 1;
  read.param_index = -1;
  set_text(read.param_id, "NO_SUCH_PARAM");
  h.send(read);
  read.param_index = 30000;
  h.send(read);
  // Covers all three frames above: the write, the read by name and the read by an index of 30000.
  EXPECT_TRUE(h.sent<ParamValue>().empty());
}

TEST(ParamProtocol, ListIsPacedAndRestartsOnANewRequest) {
  VehicleConfig c = config_of(Autopilot::px4);
  c.param_stream_rate = 500;
  VehicleHarness h(c);
  ParamRequestList list;
  list.target_system = 1;
  h.send(list);
  h.run(1s);
  EXPECT_NEAR(static_cast<double>(h.sent<ParamValue>().size()), 500, 10);
  h.clear();
  // Comes with about 500 parameters sent. A vehicle that went on from there would start near index
  // 500 and fail the index check below.
  h.send(list);
  // At 500 a second this leaves room for about 1500 parameters; a larger built-in table needs a
  // longer run.
  h.run(3s);
  const auto all = h.sent<ParamValue>();
  ASSERT_EQ(all.size(), h.vehicle().params().size());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].param_index, i);
}

}  // namespace
}  // namespace kestrix::sim
