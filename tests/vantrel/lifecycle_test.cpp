/*
 * Checks the C interface without any vehicle: ABI number, configuration defaults, creation and
 * destruction, error texts, argument checks and callback installation. Most tests hold a Core,
 * which creates a handle and destroys it at the end of the scope, and read failures back through
 * lastError. Error texts belong to a handle and to the calling thread, with the null handle
 * standing in when there is no handle to ask. A text must therefore be read on the thread of the
 * failed call and before the next failure replaces it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kestrix_core.h"

namespace {

// The size-query protocol as the application runs it.
std::string lastError(KestrixHandle* handle) {
    // The first call passes no buffer and asks for the length, which includes the terminating
    // zero. A length of 0 or 1 therefore means there is no text.
    uint32_t length = 0;
    if (kestrix_last_error_message(handle, nullptr, 0, &length) != KESTRIX_OK || length <= 1) {
        return {};
    }
    // Sized exactly as reported. The second call must run on the same thread, or it would ask for
    // another thread's text.
    std::vector<char> buffer(length);
    if (kestrix_last_error_message(handle, buffer.data(), length, &length) != KESTRIX_OK) {
        return {};
    }
    return std::string(buffer.data());
}

// Owns one handle for a scope. It must not be copied, because both copies would destroy the same
// handle.
struct Core {
    KestrixHandle* handle = nullptr;
    Core() {
        KestrixConfig config{};
        EXPECT_EQ(kestrix_config_init(&config), KESTRIX_OK);
        config.log_level = 2;
        config.max_vehicles = 32;
        EXPECT_EQ(kestrix_create(&config, &handle), KESTRIX_OK);
    }
    ~Core() {
        // The handle stays null when creation failed, and destroying null is an error of its own.
        if (handle != nullptr) {
            EXPECT_EQ(kestrix_destroy(handle), KESTRIX_OK);
        }
    }
};

// Hexadecimal 13 is 19 in decimal, the number in the test's name.
TEST(VantrelLifecycle, ReportsAbi019) { EXPECT_EQ(kestrix_abi_version(), 0x00000013u); }

TEST(VantrelLifecycle, ConfigInitWritesDefaultsTheApplicationAdjusts) {
    KestrixConfig config{};
    ASSERT_EQ(kestrix_config_init(&config), KESTRIX_OK);
    EXPECT_EQ(config.struct_size, 52u);
    EXPECT_EQ(config.gcs_system_id, 255);
    EXPECT_EQ(config.gcs_component_id, 190);
    int32_t logLevel = 0;
    uint16_t maxVehicles = 0;
    // Reads by byte offset instead of by field name, which pins the layout: four bytes at offset 8
    // and two at offset 18. Moving a field would fail here even if the total stayed at 52 bytes.
    std::memcpy(&logLevel, reinterpret_cast<const char*>(&config) + 8, sizeof logLevel);
    std::memcpy(&maxVehicles, reinterpret_cast<const char*>(&config) + 18, sizeof maxVehicles);
    EXPECT_EQ(logLevel, 2);
    EXPECT_EQ(maxVehicles, 32);
    EXPECT_EQ(kestrix_config_init(nullptr), KESTRIX_ERR_INVALID_ARGUMENT);
}

TEST(VantrelLifecycle, CreatesAndDestroysRepeatedly) {
    // Twenty rounds, each destroying its handle before the next is created; the destructor checks
    // the status of every destroy.
    for (int i = 0; i < 20; ++i) {
        Core core;
        ASSERT_NE(core.handle, nullptr);
    }
    EXPECT_EQ(kestrix_destroy(nullptr), KESTRIX_ERR_INVALID_ARGUMENT);
}

TEST(VantrelLifecycle, FailedCreateExplainsThroughTheNullHandleOfItsThread) {
    KestrixConfig config{};
    kestrix_config_init(&config);
    config.struct_size = 0;
    // A non-null start value, never dereferenced, proves that a failed create writes null to the
    // output.
    auto* handle = reinterpret_cast<KestrixHandle*>(0x1);
    ASSERT_EQ(kestrix_create(&config, &handle), KESTRIX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(lastError(nullptr),
              "KestrixConfig.struct_size must be 52 (fill the record with kestrix_config_init), got 0");

    // The start value tells an empty answer apart from a thread that never stored one. The other
    // thread made no failing call, so it must see no text.
    std::string otherThread = "unset";
    std::thread([&] { otherThread = lastError(nullptr); }).join();
    EXPECT_EQ(otherThread, "");

    // Fills the record again to restore struct_size, leaving max_vehicles as the one bad field.
    kestrix_config_init(&config);
    config.max_vehicles = 0;
    ASSERT_EQ(kestrix_create(&config, &handle), KESTRIX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(lastError(nullptr), "KestrixConfig.max_vehicles must be in 1..255, got 0");
}

TEST(VantrelLifecycle, LastErrorFollowsTheSizeQueryProtocol) {
    Core core;
    // Starting from 99 shows that the call writes 0 when there is no error yet, without counting a
    // terminator.
    uint32_t length = 99;
    ASSERT_EQ(kestrix_last_error_message(core.handle, nullptr, 0, &length), KESTRIX_OK);
    EXPECT_EQ(length, 0u);

    ASSERT_EQ(kestrix_link_disconnect(core.handle, 7), KESTRIX_ERR_INVALID_ARGUMENT);
    const std::string expected = "unknown link id 7";
    ASSERT_EQ(kestrix_last_error_message(core.handle, nullptr, 0, &length), KESTRIX_OK);
    // The text has 17 characters, so the reported length is 18 with the terminating zero.
    EXPECT_EQ(length, expected.size() + 1);

    // Five bytes cannot hold the 18 needed. The call fails but still reports the full length, so a
    // caller can allocate and retry.
    std::vector<char> small(5, 'x');
    EXPECT_EQ(kestrix_last_error_message(core.handle, small.data(), 5, &length), KESTRIX_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, expected.size() + 1);

    // A buffer of exactly the reported length must be enough.
    std::vector<char> exact(expected.size() + 1, 'x');
    ASSERT_EQ(kestrix_last_error_message(core.handle, exact.data(), exact.size(), &length), KESTRIX_OK);
    EXPECT_EQ(length, expected.size() + 1);
    EXPECT_EQ(std::string(exact.data()), expected);

    // The length output is required, and a null buffer is accepted only with a capacity of 0; with
    // a capacity of 4 it is an error.
    EXPECT_EQ(kestrix_last_error_message(core.handle, nullptr, 0, nullptr), KESTRIX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(kestrix_last_error_message(core.handle, nullptr, 4, &length), KESTRIX_ERR_INVALID_ARGUMENT);
    // A failed query leaves the text alone.
    EXPECT_EQ(lastError(core.handle), expected);
}

TEST(VantrelLifecycle, LastErrorOfAHandleIsKeptPerCallingThread) {
    Core core;
    ASSERT_EQ(kestrix_link_disconnect(core.handle, 1), KESTRIX_ERR_INVALID_ARGUMENT);
    std::string workerText;
    // The worker fails later on the same handle, yet the first thread must still read its own text
    // about link 1. Joining before the checks makes workerText ready to read.
    std::thread([&] {
        kestrix_link_disconnect(core.handle, 2);
        workerText = lastError(core.handle);
    }).join();
    EXPECT_EQ(workerText, "unknown link id 2");
    EXPECT_EQ(lastError(core.handle), "unknown link id 1");
}

// Operations that need a link or a vehicle answer with a status and a text until one exists.
TEST(VantrelLifecycle, OperationsWithoutVehicleFailClearly) {
    Core core;
    KestrixHandle* h = core.handle;
    // Link 0 and system 1, the two numbers that appear in the expected text below.
    const KestrixVehicleId vehicle{0, 1, 0, 0};
    KestrixCommand command{};
    command.request_id = 1;
    // Its request id stays 0. The call is refused for that and not for the absent vehicle, which
    // shows that arguments are checked before the connection.
    KestrixCommand noId{};
    KestrixActuatorTest test{};
    test.request_id = 1;
    test.index = 1;
    KestrixCalibrationRequest calibration{};
    calibration.request_id = 1;
    KestrixVehicleInfo info{};
    KestrixLinkConfig udp{};
    udp.type = KESTRIX_LINK_UDP;
    std::strcpy(udp.address, "0.0.0.0");
    udp.port = 14550;
    // Each bad configuration is a copy of the good one with a single field changed, so the error
    // can have no other cause.
    KestrixLinkConfig noPort = udp;
    noPort.port = 0;
    KestrixLinkConfig udpHost = udp;
    std::strcpy(udpHost.address, "example.org");
    uint8_t linkId = 0;
    uint32_t count = 0;

    // One call with its expected status and text. An empty text means that the text is not
    // compared.
    struct Case {
        const char* name;
        std::function<int32_t()> call;
        int32_t status;
        std::string text;
    };
    const std::string notConnected = "vehicle 1 on link 0 is not connected";
    // The calls capture the locals above by reference and run in the loop below, while these still
    // exist. With the same text, the mode list and the info getter answer INVALID_STATE, whereas
    // operations sent to a vehicle answer NOT_CONNECTED. Limits are probed just outside: a 17-byte
    // parameter name against 16, stream 3 against 0 to 2. A null item list is accepted with count
    // 0, which clears the mission, but not with count 2.
    const std::vector<Case> cases = {
        {"link connect to a host name", [&] { return kestrix_link_connect(h, &udpHost, &linkId); },
         KESTRIX_ERR_INVALID_ARGUMENT, "UDP links listen on a local IP address such as 0.0.0.0 or ::, got 'example.org'"},
        {"link connect without port", [&] { return kestrix_link_connect(h, &noPort, &linkId); },
         KESTRIX_ERR_INVALID_ARGUMENT, "UDP/TCP links need a port in 1..65535, got 0"},
        {"flight mode list", [&] { return kestrix_flight_mode_list(h, &vehicle, nullptr, 0, &count); },
         KESTRIX_ERR_INVALID_STATE, notConnected},
        {"flight mode send", [&] { return kestrix_flight_mode_send(h, &vehicle, 65536); }, KESTRIX_ERR_NOT_CONNECTED,
         notConnected},
        {"command", [&] { return kestrix_command_send(h, &vehicle, &command); }, KESTRIX_ERR_NOT_CONNECTED,
         notConnected},
        {"command without id", [&] { return kestrix_command_send(h, &vehicle, &noId); },
         KESTRIX_ERR_INVALID_ARGUMENT, "request id must not be 0"},
        {"null vehicle", [&] { return kestrix_command_send(h, nullptr, &command); }, KESTRIX_ERR_INVALID_ARGUMENT,
         "vehicle must not be null"},
        {"actuator test", [&] { return kestrix_actuator_test(h, &vehicle, &test); }, KESTRIX_ERR_NOT_CONNECTED,
         notConnected},
        {"autotune", [&] { return kestrix_autotune_request(h, &vehicle, 5); }, KESTRIX_ERR_NOT_CONNECTED,
         notConnected},
        {"calibration start", [&] { return kestrix_calibration_start(h, &vehicle, &calibration); },
         KESTRIX_ERR_NOT_CONNECTED, notConnected},
        {"calibration continue", [&] { return kestrix_calibration_continue(h, &vehicle); },
         KESTRIX_ERR_NOT_CONNECTED, notConnected},
        {"calibration cancel", [&] { return kestrix_calibration_cancel(h, &vehicle); }, KESTRIX_ERR_NOT_CONNECTED,
         notConnected},
        {"mission clear", [&] { return kestrix_mission_upload(h, &vehicle, nullptr, 0, 3); },
         KESTRIX_ERR_NOT_CONNECTED, notConnected},
        {"mission upload without items", [&] { return kestrix_mission_upload(h, &vehicle, nullptr, 2, 3); },
         KESTRIX_ERR_INVALID_ARGUMENT, "mission items must not be null when count is 2"},
        {"mission download", [&] { return kestrix_mission_download(h, &vehicle, 4); }, KESTRIX_ERR_NOT_CONNECTED,
         notConnected},
        {"param list", [&] { return kestrix_param_request_list(h, &vehicle); }, KESTRIX_ERR_NOT_CONNECTED,
         notConnected},
        {"param write", [&] { return kestrix_param_write(h, &vehicle, "MPC_XY_VEL_MAX", 5.0, KESTRIX_PARAM_REAL32); },
         KESTRIX_ERR_NOT_CONNECTED, notConnected},
        {"param write with long name",
         [&] { return kestrix_param_write(h, &vehicle, "SEVENTEEN_CHARS_X", 5.0, KESTRIX_PARAM_REAL32); },
         KESTRIX_ERR_INVALID_ARGUMENT, "parameter name must be 1..16 bytes"},
        {"vehicle info request", [&] { return kestrix_vehicle_info_request(h, &vehicle); },
         KESTRIX_ERR_NOT_CONNECTED, notConnected},
        {"vehicle info get", [&] { return kestrix_vehicle_info_get(h, &vehicle, &info); }, KESTRIX_ERR_INVALID_STATE,
         notConnected},
        {"ftp download", [&] { return kestrix_ftp_download(h, &vehicle, 9, "@PARAM/param.pck?withdefaults=1"); },
         KESTRIX_ERR_NOT_CONNECTED, notConnected},
        {"ftp download of a non-ASCII path", [&] { return kestrix_ftp_download(h, &vehicle, 9, "/fs/caf\xC3\xA9"); },
         KESTRIX_ERR_INVALID_ARGUMENT, "FTP path must be printable ASCII"},
        {"ftp cancel", [&] { return kestrix_ftp_cancel(h, 9); }, KESTRIX_ERR_INVALID_ARGUMENT,
         "no FTP download with request id 9"},
        {"component metadata", [&] { return kestrix_component_metadata_request(h, &vehicle); },
         KESTRIX_ERR_NOT_CONNECTED, notConnected},
        {"control stream", [&] { return kestrix_control_state_request_stream(h, &vehicle, 1); },
         KESTRIX_ERR_NOT_CONNECTED, notConnected},
        {"control stream kind", [&] { return kestrix_control_state_request_stream(h, &vehicle, 3); },
         KESTRIX_ERR_INVALID_ARGUMENT, "control stream must be 0, 1 or 2, got 3"},
        {"null handle", [&] { return kestrix_param_request_list(nullptr, &vehicle); }, KESTRIX_ERR_INVALID_ARGUMENT,
         ""},
    };
    for (const Case& c : cases) {
        // The text is read straight after its own call, since the next case replaces it.
        EXPECT_EQ(c.call(), c.status) << c.name;
        if (!c.text.empty()) {
            EXPECT_EQ(lastError(h), c.text) << c.name;
        }
    }
    // The null handle case leaves its text where the null handle is asked, not on h, which is why
    // the table gives it no text to compare.
    EXPECT_EQ(lastError(nullptr), "kestrix_param_request_list: handle must not be null");
}

// These two give the setters a function of the right signature. The test opens no link and
// requests no mission.
void noLink(KestrixHandle*, KestrixLinkStatus*, void*) {}
void noMission(KestrixHandle*, uint64_t, KestrixVehicleId, int32_t, KestrixMissionItem*, uint32_t, void*) {}

TEST(VantrelLifecycle, CallbacksInstallAndRemove) {
    Core core;
    EXPECT_EQ(kestrix_link_set_event_callback(core.handle, noLink, nullptr), KESTRIX_OK);
    EXPECT_EQ(kestrix_link_set_event_callback(core.handle, nullptr, nullptr), KESTRIX_OK);
    // The user pointer refers to a local, so the callback is removed again before core goes out of
    // scope.
    EXPECT_EQ(kestrix_mission_set_download_callback(core.handle, noMission, &core), KESTRIX_OK);
    EXPECT_EQ(kestrix_mission_set_download_callback(core.handle, nullptr, nullptr), KESTRIX_OK);
    // A null handle is refused even when the call would just remove a callback.
    EXPECT_EQ(kestrix_adsb_set_callback(nullptr, nullptr, nullptr), KESTRIX_ERR_INVALID_ARGUMENT);
    // Has no status to check; the test passes if freeing null returns normally.
    kestrix_free_buffer(nullptr);
}

}  // namespace
