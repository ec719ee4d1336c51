/*
 * Checks that the built library exports the functions of the C interface and nothing else. It runs
 * the symbol lister on the library file, reads the text output line by line into a set of names,
 * and compares that with the expected set, so a missing export fails as well as an extra one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "kestrix_core.h"

namespace {

// A function added to or removed from the interface needs a change here and in the count that the
// test asserts.
const std::set<std::string> kInterface = {
    "kestrix_abi_version",
    "kestrix_config_init",
    "kestrix_create",
    "kestrix_destroy",
    "kestrix_last_error_message",
    "kestrix_free_buffer",
    "kestrix_link_connect",
    "kestrix_link_disconnect",
    "kestrix_link_set_event_callback",
    "kestrix_telemetry_set_callback",
    "kestrix_flight_mode_set_callback",
    "kestrix_flight_mode_list",
    "kestrix_flight_mode_send",
    "kestrix_command_send",
    "kestrix_command_set_ack_callback",
    "kestrix_actuator_test",
    "kestrix_autotune_request",
    "kestrix_status_text_set_callback",
    "kestrix_calibration_set_callback",
    "kestrix_calibration_start",
    "kestrix_calibration_continue",
    "kestrix_calibration_cancel",
    "kestrix_mission_upload",
    "kestrix_mission_download",
    "kestrix_mission_set_download_callback",
    "kestrix_param_set_value_callback",
    "kestrix_param_set_list_callback",
    "kestrix_param_set_write_callback",
    "kestrix_param_request_list",
    "kestrix_param_write",
    "kestrix_vehicle_info_set_callback",
    "kestrix_vehicle_info_request",
    "kestrix_vehicle_info_get",
    "kestrix_rc_channels_set_callback",
    "kestrix_ftp_set_callback",
    "kestrix_ftp_download",
    "kestrix_ftp_cancel",
    "kestrix_component_metadata_set_callback",
    "kestrix_component_metadata_request",
    "kestrix_control_state_set_callback",
    "kestrix_control_state_request_stream",
    "kestrix_sys_health_set_callback",
    "kestrix_event_set_callback",
    "kestrix_adsb_set_callback",
};

std::string run(const std::string& command) {
    // `pclose` is the deleter, so the pipe is closed on each way out; it is not called when
    // `popen` returned null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return {};
    }
    std::string out;
    std::array<char, 4096> chunk{};
    // Reads until `fread` returns 0, at the end of the output or on an error; a short chunk is
    // appended with its real length.
    while (const size_t n = fread(chunk.data(), 1, chunk.size(), pipe.get())) {
        out.append(chunk.data(), n);
    }
    return out;
}

TEST(VantrelExports, LibraryExportsExactlyTheInterface) {
    ASSERT_EQ(kInterface.size(), 44u);
    const std::string listing =
        run(std::string(KESTRIX_NM) + " -D --defined-only '" + VANTREL_LIBRARY_PATH + "'");
    // A command that could not run leaves no output; stopping here gives a clearer failure than a
    // comparison with an empty set.
    ASSERT_FALSE(listing.empty());

    std::set<std::string> exported;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        // A line has the form "address type name"; a line with fewer fields leaves `name` empty
        // and is passed over.
        fields >> address >> type >> name;
        if (!name.empty()) {
            EXPECT_EQ(type, "T") << name << " is exported but is not a function";
            // Cuts a symbol version such as "name@@VERSION"; without an '@', `find` returns npos
            // and the whole name stays.
            exported.insert(name.substr(0, name.find('@')));
        }
    }
    EXPECT_EQ(exported, kInterface);
}

}  // namespace
