#include <gtest/gtest.h>

#include "core/kestrix_exception.h"
#include "core/map_transport_error.h"
#include "fake_core.h"
#include "native/abi_feature.h"
#include "native/mavlink_transport.h"

namespace kestrix {
namespace {

TEST(AbiFeatureGate, LabelsAndMinimumMinors) {
    struct Row {
        AbiFeature feature;
        const char* label;
        int minMinor;
        const char* text;
    };
    const Row rows[] = {
        {AbiFeature::flightModeEvents, "flight mode callback", 4, "AbiFeature.flightModeEvents"},
        {AbiFeature::flightModeCatalog, "flight mode list and switch", 5, "AbiFeature.flightModeCatalog"},
        {AbiFeature::parameters, "parameters and vehicle identity", 10, "AbiFeature.parameters"},
        {AbiFeature::actuatorTest, "actuator test", 12, "AbiFeature.actuatorTest"},
        {AbiFeature::calibration, "sensor calibration and status text", 13, "AbiFeature.calibration"},
        {AbiFeature::rcChannels, "raw RC channels", 15, "AbiFeature.rcChannels"},
        {AbiFeature::fileTransfer, "MAVLink FTP download and component metadata", 16, "AbiFeature.fileTransfer"},
        {AbiFeature::maintenanceCommands, "reboot and parameter reset commands", 16,
         "AbiFeature.maintenanceCommands"},
        {AbiFeature::controlState, "controller state and autotune", 17, "AbiFeature.controlState"},
        {AbiFeature::sysHealth, "sensor health and pre-arm checks", 18, "AbiFeature.sysHealth"},
        {AbiFeature::events, "events protocol", 18, "AbiFeature.events"},
        {AbiFeature::rcCalibrationFlag, "RC calibration start and end", 19, "AbiFeature.rcCalibrationFlag"},
    };
    // The rows must match kAllAbiFeatures in number and order, so a new feature needs a row here.
    // This is an ASSERT because the loop below uses the row index on both arrays.
    ASSERT_EQ(std::size(rows), std::size(kAllAbiFeatures));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(kAllAbiFeatures[i], rows[i].feature);
        EXPECT_EQ(label(rows[i].feature), QString::fromUtf8(rows[i].label));
        EXPECT_EQ(minMinor(rows[i].feature), rows[i].minMinor);
        EXPECT_EQ(toString(rows[i].feature), QString::fromUtf8(rows[i].text));
    }
}

TEST(AbiFeatureGate, SupportFollowsTheMinor) {
    // v1 has a high enough minor for every feature but another major, so it must be refused
    // throughout: minors are compared within major 0.
    const AbiVersion v14{0, 14}, v15{0, 15}, v19{0, 19}, v1{1, 19};
    EXPECT_FALSE(supports(v14, AbiFeature::rcChannels));
    for (AbiFeature feature : kAllAbiFeatures) {
        EXPECT_TRUE(supports(v19, feature)) << toString(feature).toStdString();
        EXPECT_FALSE(supports(v1, feature)) << toString(feature).toStdString();
        // The minimum itself counts as supported: at 0.15 the raw RC channels (15) pass and file
        // transfer (16) does not.
        EXPECT_EQ(supports(v15, feature), minMinor(feature) <= 15) << toString(feature).toStdString();
    }
}

TEST(AbiFeatureGate, RefusalCarriesStatus4AndTheLabel) {
    try {
        // The refusal is worked out from the version alone, without a call into the core, and
        // still carries a status as an error from the core would.
        ensureSupports(AbiVersion{0, 15}, AbiFeature::fileTransfer);
        FAIL() << "0.15 must refuse file transfer";
    } catch (const KestrixUnsupportedException& e) {
        EXPECT_EQ(e.status(), 4);
        EXPECT_EQ(e.message(),
                  QStringLiteral("MAVLink FTP download and component metadata needs ABI 0.16; the loaded library is 0.15"));
    }
    EXPECT_NO_THROW(ensureSupports(AbiVersion{0, 16}, AbiFeature::fileTransfer));
}

TEST(MavlinkTransportOpening, AcceptsAnyMinorOfMajorZero) {
    // The word holds the major in its upper 16 bits and the minor in its lower 16, so these are
    // 0.19, 0.15, 0.3 and 0.32. Even 0.3, which is below every feature's minimum, can be opened;
    // the features are refused later, one by one.
    for (std::uint32_t word : {0x00000013u, 0x0000000Fu, 0x00000003u, 0x00000020u}) {
        const auto transport = MavlinkTransport::withApi(std::make_shared<test::FakeCore>(word));
        EXPECT_EQ(transport.version(), AbiVersion::decode(word));
    }
    EXPECT_EQ(MavlinkTransport::withApi(std::make_shared<test::FakeCore>(0x0000000F)).toString(),
              QStringLiteral("MavlinkTransport(ABI 0.15, required 0.19)"));
}

TEST(MavlinkTransportOpening, RefusesAnotherMajor) {
    struct Case {
        std::uint32_t word;
        int major, minor;
        const char* message;
    };
    // 0x00130000 has the expected minor, 0x13 = 19, in the wrong half. A decoder that swapped the
    // halves would read it as 0.19 and accept it.
    const Case cases[] = {
        {0x00010000, 1, 0,
         "vantrel ABI 1.0 is incompatible with the required 0.19. The pinned core version and this build disagree."},
        {0x00130000, 19, 0,
         "vantrel ABI 19.0 is incompatible with the required 0.19. The pinned core version and this build disagree."},
    };
    for (const Case& c : cases) {
        try {
            MavlinkTransport::withApi(std::make_shared<test::FakeCore>(c.word));
            // ADD_FAILURE records the error and lets the loop go on to the next word; FAIL would
            // leave the test.
            ADD_FAILURE() << "word " << c.word << " must be refused";
        } catch (const KestrixAbiMismatchException& e) {
            EXPECT_EQ(e.libraryMajor(), c.major);
            EXPECT_EQ(e.libraryMinor(), c.minor);
            EXPECT_EQ(e.requiredMajor(), 0);
            EXPECT_EQ(e.requiredMinor(), 19);
            // std::current_exception() refers to the caught exception while its handler runs, so
            // the mapping has to happen inside this block.
            const Failure failure = mapTransportError(std::current_exception());
            EXPECT_EQ(failure.kind, FailureKind::NativeUnavailable);
            EXPECT_EQ(failure.message, QString::fromUtf8(c.message));
        }
    }
}

}  // namespace
}  // namespace kestrix
