// Status texts, sensor health and autopilot events: their values, the unhealthy-sensor rule,
// and the three data sources over a stand-in core, with their feature gates.
#include <gtest/gtest.h>

#include <cstring>

#include "core/kestrix_exception.h"
#include "event_loop.h"
#include "fake_core.h"
#include "native/autopilot_event_ffi_data_source.h"
#include "native/mavlink_transport.h"
#include "native/status_text_ffi_data_source.h"
#include "native/sys_health_ffi_data_source.h"

namespace kestrix {
namespace {

using test::FakeCore;

// A sensor is unhealthy when its bit is set in present and enabled but clear in health. The result
// lists sensors in ascending bit order.
TEST(SysHealthModel, UnhealthySensorsArePresentEnabledAndNotHealthy) {
    struct Case {
        const char* name;
        std::uint32_t present, enabled, health;
        QList<VehicleSensor> unhealthy;
    };
    // 0x21 is bits 0 (gyro) and 5 (gps). In the first row 0x21 & 0x21 & ~0x01 leaves 0x20, which
    // is gps. In the second, enabled drops bit 5 and only the gyro remains. Bit 28 is skipped,
    // while bits 29 and 30 above it are still read.
    const Case cases[] = {
        {"gps failing", 0x21, 0x21, 0x01, {VehicleSensor::gps}},
        {"gps not enabled", 0x21, 0x01, 0, {VehicleSensor::gyro}},
        {"pre-arm bit is no sensor", 1u << 28, 1u << 28, 0, {}},
        {"the sensors above the pre-arm bit",
         0x60000000,
         0x60000000,
         0,
         {VehicleSensor::obstacleAvoidance, VehicleSensor::propulsion}},
        {"all healthy", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // macro arguments.
        EXPECT_EQ((SysHealthModel{1, c.present, c.enabled, c.health}.unhealthySensors()), c.unhealthy);
    }
    // With all 32 bits failing, 30 sensors come back, since bit 28 is one that names no sensor.
    // The loop relies on the enumerators being numbered from 0 without gaps, so a new sensor needs
    // its place in both the enumeration and the bit mapping.
    const auto all = SysHealthModel{1, 0xFFFFFFFF, 0xFFFFFFFF, 0}.unhealthySensors();
    ASSERT_EQ(all.size(), 30);
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i], static_cast<VehicleSensor>(i));  // declaration order
    }
    // These are bits 16 and 27, written as decimal numbers so that the mapping is checked against
    // fixed values.
    EXPECT_EQ(vehicleSensorBit(VehicleSensor::rcReceiver), 65536u);
    EXPECT_EQ(vehicleSensorBit(VehicleSensor::satcom), 134217728u);
}

// The fixture stops at the session. Each test builds the one source it needs, on a core that
// supports all three.
class HealthSources : public ::testing::Test {
  protected:
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<KestrixSession> session = MavlinkTransport::withApi(core).createSession();
};

TEST_F(HealthSources, StatusTextsCarrySystemSeverityAndText) {
    StatusTextFfiDataSource source(session);
    std::vector<StatusTextModel> texts;
    // The subscription is declared after the vector its callback writes to, so it is destroyed
    // first. The same order is used in the tests below.
    const Subscription s = source.texts().listen([&](const StatusTextModel& t) { texts.push_back(t); });
    auto* record = core->newRecord<KestrixStatusText>();
    record->vehicle = KestrixVehicleId{2, 7, 1, 0};
    record->component = 1;
    record->severity = 3;
    std::strcpy(record->text, "PreArm: Need 3D Fix");
    auto* full = core->newRecord<KestrixStatusText>();  // a text filling the field, no terminator
    full->vehicle = KestrixVehicleId{2, 8, 191, 0};
    full->severity = 6;
    // Without a terminator the reader has to stop at the size of the field. The expected text is
    // exactly 128 characters, so running on into the next bytes would show up as a longer string.
    std::memset(full->text, 'x', sizeof full->text);
    core->statusText(core->handle, record, nullptr);
    core->statusText(core->handle, full, nullptr);
    test::drainEvents();

    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], (StatusTextModel{7, 3, QStringLiteral("PreArm: Need 3D Fix")}));
    EXPECT_EQ(texts[1], (StatusTextModel{8, 6, QString(128, QLatin1Char('x'))}));
    EXPECT_EQ(core->releasesOf(record), 1);
    EXPECT_EQ(core->releasesOf(full), 1);
}

// The mask 0x10000021 holds bits 0, 5 and 28. With only bit 0 healthy, bits 5 and 28 remain, and
// the list drops bit 28, which leaves gps. The masks themselves must arrive unchanged, with bit 28
// still in them.
TEST_F(HealthSources, HealthReportsCarryTheirMasks) {
    SysHealthFfiDataSource source(session);
    std::vector<SysHealthModel> reports;
    const Subscription s = source.updates().listen([&](const SysHealthModel& h) { reports.push_back(h); });
    auto* record = core->newRecord<KestrixSysHealth>();
    record->vehicle = KestrixVehicleId{0, 5, 1, 0};
    record->present = 0x10000021;
    record->enabled = 0x10000021;
    record->healthy = 0x01;
    core->sysHealth(core->handle, record, nullptr);
    test::drainEvents();

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (SysHealthModel{5, 0x10000021, 0x10000021, 0x01}));
    EXPECT_EQ(reports[0].unhealthySensors(), QList<VehicleSensor>{VehicleSensor::gps});
    EXPECT_EQ(core->releasesOf(record), 1);
}

TEST_F(HealthSources, EventsCarryTheirIdAndAllFortyArgumentBytes) {
    AutopilotEventFfiDataSource source(session);
    std::vector<AutopilotEventModel> events;
    const Subscription s = source.events().listen([&](const AutopilotEventModel& e) { events.push_back(e); });
    auto* record = core->newRecord<KestrixEvent>();
    record->vehicle = KestrixVehicleId{1, 9, 1, 0};
    record->id = 27825120;
    record->sequence = 12;
    // Only 13 of the 40 argument bytes are filled. The other 27 must arrive as zeros instead of
    // being trimmed, because the model does not report a used length.
    const std::uint8_t head[] = {0, 8, 0, 0, 0, 0, 4, 0, 0, 4, 0, 0, 0};
    std::memcpy(record->arguments, head, sizeof head);
    core->event(core->handle, record, nullptr);
    test::drainEvents();

    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].systemId, 9);
    EXPECT_EQ(events[0].eventId, 27825120u);
    // The length has to be given explicitly. The first byte is 0, so a construction from the
    // pointer alone would stop there and give an empty array.
    QByteArray expected(reinterpret_cast<const char*>(head), sizeof head);
    expected.append(QByteArray(40 - sizeof head, '\0'));
    EXPECT_EQ(events[0].arguments, expected);
    EXPECT_EQ(core->releasesOf(record), 1);
}

// The low byte of the version word is the minor version: 0x11 is 17, shown as 0.17. Each source
// compares it with its own minimum and names the feature, the version needed and the version
// loaded.
TEST(HealthSourceGates, EachSourceNeedsItsFeature) {
    auto older = std::make_shared<FakeCore>(0x00000011);  // 0.17
    auto session = MavlinkTransport::withApi(older).createSession();
    try {
        SysHealthFfiDataSource source(session);
        FAIL();
    } catch (const KestrixUnsupportedException& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("sensor health and pre-arm checks needs ABI 0.18; the loaded library is 0.17"));
    }
    try {
        AutopilotEventFfiDataSource source(session);
        FAIL();
    } catch (const KestrixUnsupportedException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("events protocol needs ABI 0.18; the loaded library is 0.17"));
    }
    // The refusal comes before registration, so a source that failed to construct leaves no
    // callback behind in the core.
    EXPECT_EQ(older->count("kestrix_sys_health_set_callback set"), 0);
    EXPECT_EQ(older->count("kestrix_event_set_callback set"), 0);
    // The same session still accepts this source, which needs only 0.13. One missing feature does
    // not block the others.
    StatusTextFfiDataSource texts(session);
    EXPECT_EQ(older->count("kestrix_status_text_set_callback set"), 1);

    // 0x0C is 12, one below the 0.13 that status texts need, so this tests the gate right at its
    // edge.
    auto oldest = std::make_shared<FakeCore>(0x0000000C);  // 0.12
    auto oldSession = MavlinkTransport::withApi(oldest).createSession();
    try {
        StatusTextFfiDataSource source(oldSession);
        FAIL();
    } catch (const KestrixUnsupportedException& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("sensor calibration and status text needs ABI 0.13; the loaded library is 0.12"));
    }
    EXPECT_EQ(oldest->count("kestrix_status_text_set_callback set"), 0);
}

}  // namespace
}  // namespace kestrix
