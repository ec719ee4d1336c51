/*
 * Converts native records into values and models, and mission items also back into records,
 * without a core or an event loop. Most tests fill a record by hand, pass it through fromNative
 * and then through a model function, and compare the result. The mission item tests also look at
 * raw bytes, because the size and offsets of that record are fixed. Numbers that stand for "none"
 * or are unknown must come out as absent values, not as errors or made-up defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "native/mission_item_record.h"
#include "native/param_records.h"
#include "native/param_type.h"
#include "native/parameter_models.h"
#include "native/vehicle_info.h"

namespace kestrix {
namespace {

// NaN compares unequal even to itself, so results that should be NaN are checked with std::isnan
// and not EXPECT_EQ.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Items are written side by side into an array, so a change in the record's size would shift every
// item after the first.
TEST(MissionItemRecord, ThreeItemsFill168BytesAtStepsOf56) {
    // The filler makes untouched bytes visible. A byte the writer skips stays 0xAB, where a zeroed
    // buffer would hide the omission.
    std::vector<unsigned char> bytes(3 * sizeof(KestrixMissionItem), 0xAB);
    auto* records = reinterpret_cast<KestrixMissionItem*>(bytes.data());
    for (std::uint32_t i = 0; i < 3; ++i) {
        MissionItem item;
        item.seq = i;
        item.command = 16;
        item.frame = 6;
        item.current = i == 0;
        item.autocontinue = true;
        item.param1 = 1.5;
        item.param4 = kNan;
        item.x = 24.123456789;
        item.y = 121.5;
        item.z = 30.25;
        writeMissionItem(item, records[i]);
    }
    EXPECT_EQ(bytes.size(), 168u);
    // The second record is examined because its position depends on the record size as well as on
    // the field offsets.
    const unsigned char* second = bytes.data() + 56;
    std::uint32_t seq = 0;
    std::memcpy(&seq, second, 4);
    EXPECT_EQ(seq, 1u);
    EXPECT_EQ(second[7], 0);  // current
    EXPECT_EQ(second[8], 1);  // autocontinue
    // These are the gaps between fields. The writer has to clear them, or the filler would still
    // be there.
    for (const int reserved : {9, 10, 11, 28, 29, 30, 31, 52, 53, 54, 55}) {
        EXPECT_EQ(second[reserved], 0) << "byte " << reserved;
    }
    // The value at offset 32 must keep all its digits, so it is stored in double precision. The
    // 1.5 and 30.25 checked below are exact in single precision too and survive either way.
    double latitude = 0;
    std::memcpy(&latitude, second + 32, 8);
    EXPECT_EQ(latitude, 24.123456789);

    const MissionItem read = missionItemFromNative(records[0]);
    EXPECT_TRUE(read.current);
    EXPECT_EQ(read.param1, 1.5);
    EXPECT_TRUE(std::isnan(read.param4));
    EXPECT_EQ(read.x, 24.123456789);
    EXPECT_EQ(read.z, 30.25);
}

// Flags read as true for any value but 0, here 7. Unlike x, param2 and z are stored in single
// precision, so 100.1 comes back as the nearest float and not as the double that went in.
TEST(MissionItemRecord, AnyNonZeroBoolByteReadsTrueAndRealsNarrowToSinglePrecision) {
    KestrixMissionItem record{};
    record.current = 7;
    record.autocontinue = 0;
    EXPECT_TRUE(missionItemFromNative(record).current);
    EXPECT_FALSE(missionItemFromNative(record).autocontinue);

    MissionItem item;
    item.param2 = 0.1;
    item.z = 100.1;
    writeMissionItem(item, record);
    EXPECT_EQ(record.param2, 0.1f);
    EXPECT_EQ(missionItemFromNative(record).z, static_cast<double>(100.1f));
}

// Index 0xFFFF means the value has no place in the list, and type 11 is outside the known range.
// Both become absent, and the rest of the record is still read.
TEST(ParamValueRecord, SentinelIndexUnknownTypeAndFullNames) {
    KestrixParamValue record{};
    record.vehicle = {2, 7, 1, 0};
    std::memcpy(record.name, "ABCDEFGHIJKLMNOP", 16);  // 16 characters, NUL at byte 20
    record.type = 11;
    record.index = 0xFFFF;
    record.count = 0;
    record.value = 3.25;
    const ParamValue value = ParamValue::fromNative(record);
    EXPECT_EQ(value.vehicle, (VehicleId{2, 7, 1}));
    EXPECT_EQ(value.name, QStringLiteral("ABCDEFGHIJKLMNOP"));
    EXPECT_FALSE(value.type);
    EXPECT_FALSE(value.index);
    EXPECT_EQ(value.count, 0);

    // The name now fills its field completely, so reading must stop at the field's end and not
    // search for a terminator.
    std::memcpy(record.name, "ABCDEFGHIJKLMNOPQ", 17);  // no NUL at all
    record.type = 9;
    record.index = 4;
    record.count = 812;
    const ParamValueModel model = paramValueModel(ParamValue::fromNative(record));
    EXPECT_EQ(model.name, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
    EXPECT_EQ(model.type, ParameterType::real32);
    EXPECT_EQ(model.index, 4);
    EXPECT_EQ(model.count, 812);
    EXPECT_EQ(model.linkId, 2);
    EXPECT_EQ(model.systemId, 7);

    record.type = 0;
    EXPECT_FALSE(paramValueModel(ParamValue::fromNative(record)).type);
}

// Walks the codes 1 to 10 through both enumerations and back. A member that was added to one of
// them or reordered would break the round trip. The ASSERT guards the dereference after it.
TEST(ParamTypes, ConvertMemberForMemberBothWays) {
    for (int number = 1; number <= 10; ++number) {
        const auto type = paramTypeFromAbi(number);
        ASSERT_TRUE(type);
        const ParameterType parameterType = toParameterType(*type);
        EXPECT_EQ(parameterTypeCode(parameterType), number);
        EXPECT_EQ(toParamType(parameterType), *type);
    }
    EXPECT_FALSE(paramTypeFromAbi(0));
    EXPECT_FALSE(paramTypeFromAbi(-1));
}

// Only status 0 is ok. Counts and values are kept after a failure too, so a list that stopped at
// 480 of 500 can still be shown as such.
TEST(ParamResultRecords, OkIsAZeroStatusAndCountsAreKept) {
    KestrixParamListResult list{};
    list.vehicle = {1, 3, 1, 0};
    list.received = 812;
    list.total = 812;
    EXPECT_EQ(paramListDoneModel(ParamListResult::fromNative(list)),
              (ParamListDoneModel{1, 3, true, 812, 812}));
    list.status = 3;
    list.received = 480;
    list.total = 500;
    EXPECT_EQ(paramListDoneModel(ParamListResult::fromNative(list)),
              (ParamListDoneModel{1, 3, false, 480, 500}));

    KestrixParamWriteResult write{};
    write.vehicle = {0, 1, 1, 0};
    std::strcpy(write.name, "MPC_XY_VEL_MAX");
    write.status = 3;
    write.value = 12.5;
    EXPECT_EQ(paramWriteModel(ParamWriteResult::fromNative(write)),
              (ParamWriteModel{0, 1, QStringLiteral("MPC_XY_VEL_MAX"), false, 12.5}));
}

// Builds a record for link 3, system 9. The bytes in custom go to the front of the version field
// and the rest stay zero. The loop does not check the length, so custom must not be longer than
// the field, which is 8 bytes.
KestrixVehicleInfo infoWith(std::uint32_t version, std::initializer_list<std::uint8_t> custom,
                            bool valid = true) {
    KestrixVehicleInfo record{};
    record.vehicle = {3, 9, 1, 0};
    record.autopilot = 2;
    record.vehicle_type = 13;
    record.version_valid = valid ? 1 : 0;
    record.flight_sw_version = version;
    std::size_t i = 0;
    for (const auto byte : custom) record.flight_custom_version[i++] = byte;
    return record;
}

// The version word holds major, minor, patch and release type, from the highest byte to the
// lowest. For example 0x010203C0 ends in 192 and gives "1.2.3rc". A type without a name, such as
// 17, gives the plain number just like 255.
TEST(VehicleInfoRecord, FirmwareTextCarriesTheReleaseTypeUnlessOfficial) {
    const struct {
        std::uint8_t type;
        const char* text;
    } cases[] = {{0, "1.2.3dev"},  {64, "1.2.3alpha"}, {128, "1.2.3beta"},
                 {192, "1.2.3rc"}, {255, "1.2.3"},     {17, "1.2.3"}};
    for (const auto& c : cases) {
        const auto info = VehicleInfo::fromNative(infoWith(0x01020300u | c.type, {}));
        ASSERT_TRUE(info.firmwareVersion);
        EXPECT_EQ(info.firmwareVersion->text(), QString::fromLatin1(c.text)) << int(c.type);
    }
}

// Zero bytes at the end count as padding, so 'a', 'b', 'c' gives "abc". If the field starts with
// zero or holds an unprintable byte such as 0x7F, all 8 bytes are shown as 16 hexadecimal digits.
TEST(VehicleInfoRecord, CustomVersionTextIsPrintableTextOrHexadecimal) {
    const struct {
        std::initializer_list<std::uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{'a', 'b', 'c'}, "abc"},
        {{0x00, 0x01}, "0001000000000000"},
        {{'a', 'b', 0x7F}, "61627f0000000000"},
        {{0xde, 0xad, 0xbe, 0xef, 1, 2, 3, 4}, "deadbeef01020304"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VehicleInfo::fromNative(infoWith(0, c.bytes)).flightCustomVersionText(),
                  QString::fromLatin1(c.text));
    }
}

// The first three custom bytes are read in reverse: 1, 12, 4 becomes "4.12.1". The same bytes are
// unprintable, so their text form is hexadecimal. The low byte of 0x04050100 is 0, which adds
// "dev" to 4.5.1.
TEST(VehicleInfoRecord, IdentityModelFromAFullRecordAndFromOneWithoutVersion) {
    const VehicleIdentityModel full =
        vehicleIdentityModel(VehicleInfo::fromNative(infoWith(0x04050100u, {1, 12, 4})));
    EXPECT_EQ(full.linkId, 3);
    EXPECT_EQ(full.identity.systemId, 9);
    EXPECT_EQ(full.identity.autopilot, AutopilotKind::px4);
    EXPECT_EQ(full.identity.vehicleType, 13);
    EXPECT_EQ(full.identity.firmwareVersion, QStringLiteral("4.5.1dev"));
    EXPECT_EQ(full.identity.customVersion, QStringLiteral("4.12.1"));
    EXPECT_EQ(full.identity.customVersionText, QStringLiteral("010c040000000000"));

    // The version word and bytes are filled but the record says they hold nothing.
    KestrixVehicleInfo record = infoWith(0x04050100u, {'a', 'b', 'c'}, false);
    // An autopilot number without an enumerator becomes unknown. It does not depend on the version
    // flag, which hides only the three version fields.
    record.autopilot = 42;
    const VehicleIdentityModel empty = vehicleIdentityModel(VehicleInfo::fromNative(record));
    EXPECT_EQ(empty.identity.autopilot, AutopilotKind::unknown);
    EXPECT_FALSE(empty.identity.firmwareVersion);
    EXPECT_FALSE(empty.identity.customVersion);
    EXPECT_FALSE(empty.identity.customVersionText);
}

}  // namespace
}  // namespace kestrix
