/*
 * Checks a session's life, from creation through enabling features to closing, against a FakeCore
 * that records library calls as strings in call order. Tests plant trouble in the fake's statuses,
 * errorTexts and missing members, then compare the thrown exception and the recorded calls with
 * what they expect. A callback's registration and its removal are separate entries, ending in "
 * set" and " remove", and the planted keys use the same spelling, so one direction can fail while
 * the other works. Closing is asynchronous: test::await turns its result into an exception pointer
 * that is null on success.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/kestrix_exception.h"
#include "event_loop.h"
#include "fake_core.h"
#include "native/kestrix_session.h"
#include "native/link_config.h"
#include "native/mavlink_transport.h"

namespace kestrix {
namespace {

using test::FakeCore;

// The leading space belongs to the suffix: it ties the match to the last word of an entry, so a
// function name that merely contains "set" is not taken.
const std::string kSet = " set";
const std::string kRemove = " remove";

// Creation already calls into the core, so planted statuses, texts and missing names must be in
// place before this runs.
std::shared_ptr<KestrixSession> open(const std::shared_ptr<FakeCore>& core) {
    return MavlinkTransport::withApi(core).createSession();
}

// Keeps the recorded order, so comparing the result with a full list checks the order and also
// that no other callback was touched.
std::vector<std::string> callbackCalls(const FakeCore& core) {
    std::vector<std::string> out;
    for (const auto& call : core.calls) {
        if (call.ends_with(kSet) || call.ends_with(kRemove)) {
            out.push_back(call);
        }
    }
    return out;
}

TEST(KestrixSessionCreate, CreatesTheCoreAndStartsTheFirstBridges) {
    auto core = std::make_shared<FakeCore>();
    auto session = open(core);
    EXPECT_EQ(session->version(), (AbiVersion{0, 19}));
    EXPECT_EQ(session->context().handle(), core->handle);
    // Fixed positions rather than counts, because the config must be initialised before the core
    // is created from it.
    EXPECT_EQ(core->calls[0], "kestrix_config_init");
    EXPECT_EQ(core->calls[1], "kestrix_create");
    EXPECT_EQ(core->calls[2], "config 2 32");  // the two fields the application sets
    EXPECT_EQ(callbackCalls(*core), (std::vector<std::string>{
                                        "kestrix_link_set_event_callback set",
                                        "kestrix_telemetry_set_callback set",
                                        "kestrix_flight_mode_set_callback set",
                                        "kestrix_command_set_ack_callback set",
                                    }));
    // The callbacks carry no user pointer, so a receiver has to be found from the handle and the
    // callback id, as findReceiver does further down.
    EXPECT_TRUE(core->userPointerWasNull);
    EXPECT_TRUE(session->flightModeBridge().isStarted());
    EXPECT_FALSE(session->adsbBridge().isStarted());
}

TEST(KestrixSessionCreate, OldLibraryStartsNoFlightModeBridge) {
    // The low bits hold the minor version: 0x0F is reported as 0.15 further down, so this core is
    // 0.3.
    auto core = std::make_shared<FakeCore>(0x00000003);
    auto session = open(core);
    EXPECT_EQ(callbackCalls(*core), (std::vector<std::string>{
                                        "kestrix_link_set_event_callback set",
                                        "kestrix_telemetry_set_callback set",
                                        "kestrix_command_set_ack_callback set",
                                    }));
    // The bridge object can still be asked for; it is just not started, and the core holds no
    // flight mode callback.
    EXPECT_FALSE(session->flightModeBridge().isStarted());
    EXPECT_EQ(core->flightMode, nullptr);
}

TEST(KestrixSessionCreate, ConfigInitFailureHasItsFixedText) {
    auto core = std::make_shared<FakeCore>();
    // Status 9 becomes the no-memory exception. No error text is planted here, and the message
    // names the failed call.
    core->statuses["kestrix_config_init"] = 9;
    try {
        open(core);
        FAIL();
    } catch (const KestrixNoMemoryException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("kestrix_config_init failed"));
    }
    // Creation stops at the first failure, so no core exists that would need cleaning up.
    EXPECT_EQ(core->count("kestrix_create"), 0);
}

TEST(KestrixSessionCreate, CreateFailureReadsTheTextOfTheNullHandle) {
    auto core = std::make_shared<FakeCore>();
    core->statuses["kestrix_create"] = 1;
    // A failed create yields no handle, so its error text is filed under the null one.
    core->errorTexts[nullptr] = "KestrixConfig.max_vehicles must be in 1..255, got 0";
    try {
        open(core);
        FAIL();
    } catch (const KestrixInvalidArgumentException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("KestrixConfig.max_vehicles must be in 1..255, got 0"));
    }
    // Nothing was created, so destroying would act on a handle that does not exist.
    EXPECT_EQ(core->count("kestrix_destroy"), 0);
}

TEST(KestrixSessionCreate, FailedBridgeRemovesInstalledCallbacksAndDestroysTheCore) {
    auto core = std::make_shared<FakeCore>();
    // The command callback is the last of the four installed at creation, so the other three are
    // in place when it fails and must be taken out again. Status 5 arrives as the busy exception.
    core->statuses["kestrix_command_set_ack_callback set"] = 5;
    core->errorTexts[core->handle] = "callback table is locked";
    try {
        open(core);
        FAIL();
    } catch (const KestrixBusyException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("callback table is locked"));
    }
    // Part of the cleanup may still be queued on the event loop when the exception arrives, so the
    // loop runs before the checks.
    test::drainEvents();
    EXPECT_EQ(core->link, nullptr);
    EXPECT_EQ(core->telemetry, nullptr);
    EXPECT_EQ(core->flightMode, nullptr);
    EXPECT_EQ(core->count("kestrix_telemetry_set_callback remove"), 1);
    EXPECT_EQ(core->count("kestrix_flight_mode_set_callback remove"), 1);
    EXPECT_EQ(core->count("kestrix_link_set_event_callback remove"), 1);
    EXPECT_EQ(core->count("kestrix_destroy"), 1);
    // Destroy must come last: a callback still installed would otherwise have to be removed from a
    // dead handle.
    EXPECT_EQ(core->calls.back(), "kestrix_destroy");
    // The receiver's registration is gone too, so a late event for this handle finds no one.
    EXPECT_EQ(findReceiver(core->handle, CallbackId::link), nullptr);
}

TEST(KestrixSessionGates, EnableRefusesWhatTheLibraryLacksBeforeTouchingTheCore) {
    auto core = std::make_shared<FakeCore>(0x0000000F);
    auto session = open(core);
    // Refused enables must leave this count unchanged, which shows that the version is checked
    // before any core call.
    const auto before = core->calls.size();
    try {
        session->enableFileTransfer();
        FAIL();
    } catch (const KestrixUnsupportedException& e) {
        EXPECT_EQ(e.status(), 4);
        EXPECT_EQ(e.message(),
                  QStringLiteral("MAVLink FTP download and component metadata needs ABI 0.16; the loaded library is 0.15"));
    }
    EXPECT_THROW(session->enableControlState(), KestrixUnsupportedException);
    EXPECT_THROW(session->enableSysHealth(), KestrixUnsupportedException);
    EXPECT_THROW(session->enableEvents(), KestrixUnsupportedException);
    EXPECT_EQ(core->calls.size(), before);
    EXPECT_TRUE(session->supports(AbiFeature::rcChannels));
    EXPECT_FALSE(session->supports(AbiFeature::maintenanceCommands));
    // 0.15 is enough for this feature, so the earlier refusals have not spoiled the session for
    // what the library does support.
    session->enableRcChannels();
    EXPECT_EQ(core->calls.back(), "kestrix_rc_channels_set_callback set");

    // 0.9 against a required 0.10: the minor version is compared as a whole number, 9 < 10, not as
    // a decimal fraction.
    auto older = std::make_shared<FakeCore>(0x00000009);
    auto oldSession = open(older);
    try {
        oldSession->enableParameters();
        FAIL();
    } catch (const KestrixUnsupportedException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("parameters and vehicle identity needs ABI 0.10; the loaded library is 0.9"));
    }
    EXPECT_EQ(older->count("kestrix_param_set_value_callback set"), 0);
    EXPECT_EQ(older->count("kestrix_vehicle_info_set_callback set"), 0);
}

TEST(KestrixSessionGates, EnableStartsItsBridgesInOrderOnce) {
    auto core = std::make_shared<FakeCore>();
    auto session = open(core);
    // Drops the registrations made during creation, so the list below holds only what the enable
    // calls add.
    core->calls.clear();
    session->enableParameters();
    // The repeated call must add nothing to the list.
    session->enableParameters();
    session->enableCalibration();
    session->enableFileTransfer();
    session->enableMissionDownload();
    session->enableControlState();
    session->enableSysHealth();
    session->enableEvents();
    session->enableRcChannels();
    // Eight different enable calls give thirteen registrations, since one call can install several
    // callbacks: enabling parameters alone accounts for the first four.
    EXPECT_EQ(callbackCalls(*core), (std::vector<std::string>{
                                        "kestrix_param_set_value_callback set",
                                        "kestrix_param_set_list_callback set",
                                        "kestrix_param_set_write_callback set",
                                        "kestrix_vehicle_info_set_callback set",
                                        "kestrix_calibration_set_callback set",
                                        "kestrix_status_text_set_callback set",
                                        "kestrix_ftp_set_callback set",
                                        "kestrix_component_metadata_set_callback set",
                                        "kestrix_mission_set_download_callback set",
                                        "kestrix_control_state_set_callback set",
                                        "kestrix_sys_health_set_callback set",
                                        "kestrix_event_set_callback set",
                                        "kestrix_rc_channels_set_callback set",
                                    }));
}

TEST(KestrixSessionClose, ClosesBridgesInTheFixedOrderThenDestroys) {
    auto core = std::make_shared<FakeCore>();
    auto session = open(core);
    session->enableParameters();
    session->enableRcChannels();
    session->enableEvents();
    core->calls.clear();

    // The second close arrives before the first has been awaited and a third follows after
    // completion. All succeed, yet the core is destroyed once.
    const QFuture<void> first = session->close();
    const QFuture<void> second = session->close();
    EXPECT_TRUE(session->isClosing());
    EXPECT_EQ(test::await(first), nullptr);
    EXPECT_EQ(test::await(second), nullptr);
    EXPECT_EQ(test::await(session->close()), nullptr);

    // Not the order of installation: the link callback was installed first but is removed third,
    // after telemetry and flight mode. The ten entries are four from creation, four for parameters
    // and one each for RC channels and events.
    std::vector<std::string> expected = {
        "kestrix_telemetry_set_callback remove",   "kestrix_flight_mode_set_callback remove",
        "kestrix_link_set_event_callback remove",  "kestrix_command_set_ack_callback remove",
        "kestrix_param_set_value_callback remove", "kestrix_param_set_list_callback remove",
        "kestrix_param_set_write_callback remove", "kestrix_vehicle_info_set_callback remove",
        "kestrix_rc_channels_set_callback remove", "kestrix_event_set_callback remove",
    };
    EXPECT_EQ(callbackCalls(*core), expected);
    EXPECT_EQ(core->count("kestrix_destroy"), 1);
    EXPECT_EQ(core->calls.back(), "kestrix_destroy");

    // A closed bridge never starts again.
    EXPECT_NO_THROW(session->enableSysHealth());
    // Unlike a version refusal, enabling after close does not throw; the call is simply without
    // effect.
    EXPECT_FALSE(session->sysHealthBridge().isStarted());
    EXPECT_EQ(core->count("kestrix_sys_health_set_callback set"), 0);
}

TEST(KestrixSessionClose, RequestsAfterCloseNeverReachTheDestroyedCore) {
    auto core = std::make_shared<FakeCore>();
    auto session = open(core);
    EXPECT_EQ(test::await(session->close()), nullptr);
    core->calls.clear();

    // The bridge refuses by itself with an invalid-state error, before the call can reach a handle
    // that is already destroyed.
    EXPECT_THROW(session->linkBridge().connect(LinkConfig::udp("0.0.0.0", 14550)), KestrixInvalidStateException);
    EXPECT_THROW(session->linkBridge().disconnect(0), KestrixInvalidStateException);
    EXPECT_TRUE(core->calls.empty());
}

TEST(KestrixSessionClose, CollectsBridgeErrorsAndReportsThemAfterDestroy) {
    auto core = std::make_shared<FakeCore>();
    // The suffix lets both registrations succeed, so the session opens normally and only the
    // removals fail.
    core->missing = {"kestrix_telemetry_set_callback remove", "kestrix_command_set_ack_callback remove"};
    auto session = open(core);
    const std::exception_ptr error = test::await(session->close());
    // Rethrowing a null exception pointer is undefined behaviour, so the test must stop here if
    // close reported no error.
    ASSERT_NE(error, nullptr);
    try {
        std::rethrow_exception(error);
    } catch (const KestrixInternalException& e) {
        EXPECT_EQ(e.status(), 10);
        // The texts are joined in closing order, telemetry before command, and name the bare
        // function without the suffix.
        EXPECT_EQ(e.message(), QStringLiteral("session closed but 2 bridge(s) failed to shut down cleanly: "
                                              "undefined symbol: kestrix_telemetry_set_callback; "
                                              "undefined symbol: kestrix_command_set_ack_callback"));
    }
    // The link callback is removed between the two failing ones, so one bridge's error does not
    // stop the rest from closing.
    EXPECT_EQ(core->count("kestrix_link_set_event_callback remove"), 1);
    EXPECT_EQ(core->count("kestrix_destroy"), 1);
}

TEST(KestrixSessionClose, DestroyFailureWinsOverBridgeErrors) {
    auto core = std::make_shared<FakeCore>();
    core->missing = {"kestrix_telemetry_set_callback remove"};
    // Both the bridge and destroy fail here. The caller gets the busy exception for status 5, not
    // the internal one that sums up bridge errors.
    core->statuses["kestrix_destroy"] = 5;
    auto session = open(core);
    try {
        std::rethrow_exception(test::await(session->close()));
    } catch (const KestrixBusyException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("kestrix_destroy failed"));
    }
}

TEST(KestrixSessionClose, DroppedSessionStillRemovesCallbacksAndDestroys) {
    auto core = std::make_shared<FakeCore>();
    // Drops the session without calling close; the teardown still needs the event loop, which is
    // run next.
    open(core).reset();
    test::drainEvents();
    EXPECT_EQ(core->link, nullptr);
    EXPECT_EQ(core->commandAck, nullptr);
    EXPECT_EQ(core->count("kestrix_destroy"), 1);
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

TEST(CoreContextCalls, AMissingFunctionFailsOnlyItsOwnCallsAndOtherStatusesAreInternal) {
    auto core = std::make_shared<test::FakeCore>();
    // Creation succeeds all the same, so a missing function shows up when it is called, not when
    // the library is opened.
    core->missing.insert("kestrix_ftp_download");
    auto session = MavlinkTransport::withApi(core).createSession();
    const CoreContext& context = session->context();
    const KestrixVehicleId vehicle{1, 1, 0, 0};
    // The second round checks that a failed lookup fails the same way again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            context.bindings().kestrixFtpDownload(context.handle(), &vehicle, 1, "/fs/x");
            FAIL() << "the stand-in has no kestrix_ftp_download";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "undefined symbol: kestrix_ftp_download");
        }
    }
    EXPECT_NO_THROW(session->enableRcChannels());

    core->errorTexts[core->handle] = "engine fault";
    // 42 has no exception type of its own and falls back to the internal one, which keeps the
    // original number as its status.
    for (int status : {10, 42}) {
        try {
            context.check(status);
            FAIL();
        } catch (const KestrixInternalException& e) {
            EXPECT_EQ(e.status(), status);
            EXPECT_EQ(e.message(), QStringLiteral("engine fault"));
        }
    }
    core->errorTexts[core->handle] = "";
    try {
        // Status 2 does have its own type, so the exception is chosen by the status and not by the
        // text.
        context.check(2);
        FAIL();
    } catch (const KestrixNotConnectedException& e) {
        EXPECT_EQ(e.message(), QString());
    }
}

}  // namespace
}  // namespace kestrix
