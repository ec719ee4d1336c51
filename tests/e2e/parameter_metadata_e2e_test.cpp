// Parameter descriptions over the real core: a simulated PX4 vehicle names its description file
// in its component metadata and serves it over MAVLink FTP; a simulated ArduPilot vehicle serves
// its parameter pack, whose defaults join the shipped descriptions.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "event_wait.h"
#include "loopback_rig.h"
#include "native/vehicle_file_ffi_data_source.h"
#include "parameters/parameter_metadata_repository_impl.h"
#include "simvehicle/param_table.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Runs the repository's coroutine to its end from plain test code and collects the progress it
// reports. Each test gets its own temporary cache directory, which every repository built in that
// test shares, while what a repository holds in memory is its own. Building a second one over the
// same rig therefore tells a hit on the disk from a hit in memory.
class ParameterMetadataEndToEnd : public ::testing::Test {
  protected:
    std::shared_ptr<ParameterMetadataRepositoryImpl> repositoryOver(LoopbackRig& rig) {
        auto files = std::make_shared<VehicleFileFfiDataSource>(rig.session());
        // The cache source asks for the directory through a lambda that captures the fixture, so
        // the repository must not be used after the fixture is gone. The file source is made once
        // and handed out again on each request.
        return std::make_shared<ParameterMetadataRepositoryImpl>(
            std::make_shared<ParameterMetadataAssetDataSource>(),
            std::make_shared<ParameterMetadataCacheDataSource>([this] { return cache.path(); }),
            [files] { return files; }, std::make_shared<MetadataHttpClientDataSource>());
    }

    Result<ParameterMetadata> load(ParameterMetadataRepository& repository, ParameterMetadataKind kind, int link) {
        // Held by a shared pointer because the coroutine may still be running when the wait below
        // gives up. It then writes into storage it shares, not into a dead stack frame.
        auto outcome = std::make_shared<std::optional<Result<ParameterMetadata>>>();
        // A QCoro task starts at once and runs on after its task object is dropped, so the
        // returned task need not be kept.
        keep(repository.load(kind, [this](double p) { progress.push_back(p); }, VehicleTarget{link, 1, {}, {}}),
             outcome);
        EXPECT_TRUE(waitUntil([&] { return outcome->has_value(); }, 30s));
        // After a timeout the holder is empty, and the caller gets a timeout failure whose message
        // its assertion can print.
        return outcome->value_or(fail(Failure::timeout(QStringLiteral("no answer"))));
    }
    // Both parameters are taken by value so that they live in the coroutine's frame across the
    // co_await.
    static QCoro::Task<void> keep(QCoro::Task<Result<ParameterMetadata>> task,
                                  std::shared_ptr<std::optional<Result<ParameterMetadata>>> out) {
        out->emplace(co_await task);
    }

    QTemporaryDir cache;
    std::vector<double> progress;
};

TEST_F(ParameterMetadataEndToEnd, Px4DescriptionsComeFromTheVehicleAndThenFromTheCache) {
    LoopbackRig rig(sim::Autopilot::px4);
    const int link = rig.connectAndStartVehicle();
    ASSERT_TRUE(waitUntil([&] { return !rig.telemetry.empty(); }, 10s));
    auto repository = repositoryOver(rig);

    const auto metadata = load(*repository, ParameterMetadataKind::px4, link);
    ASSERT_TRUE(metadata) << metadata.error().message.toStdString();
    EXPECT_EQ(metadata->source(), ParameterMetadataSource::vehicle);
    // The count must equal the simulated vehicle's own parameter table, so a description lost in
    // the transfer or parsing would show here.
    EXPECT_EQ(static_cast<std::size_t>(metadata->size()), sim::ParamTable::defaults(sim::Autopilot::px4).size());
    const ParameterMeta* speed = (*metadata)[QStringLiteral("MPC_XY_VEL_MAX")];
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->shortDesc, QStringLiteral("Maximum horizontal velocity"));
    EXPECT_EQ(speed->units, QStringLiteral("m/s"));
    EXPECT_EQ(speed->defaultValue, 12.0);
    EXPECT_TRUE(metadata->rebootParams().contains(QStringLiteral("MAV_SYS_ID")));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
    // Both files matched the CRCs the vehicle gave as PX4 gives them, so both are cached.
    auto opened = [&rig] { return rig.withVehicle([](sim::Vehicle& v) { return v.ftp_files_opened(); }); };
    // Two files opened is the baseline for the rest of the test: a later load that leaves the
    // count at 2 has fetched nothing from the vehicle.
    EXPECT_EQ(opened(), 2u);
    EXPECT_EQ(QDir(cache.path()).entryList(QDir::Files).size(), 2);

    // The second visit: the general file from the disk, the descriptions from memory.
    progress.clear();
    const auto remembered = load(*repository, ParameterMetadataKind::px4, link);
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->size(), metadata->size());
    EXPECT_EQ(opened(), 2u);

    // A new run reads both from the cache: no transfer, so no progress.
    auto again = repositoryOver(rig);
    // The new repository starts with nothing in memory and shares just the cache directory with
    // the first one.
    const auto cached = load(*again, ParameterMetadataKind::px4, link);
    ASSERT_TRUE(cached);
    EXPECT_EQ((*cached)[QStringLiteral("MPC_XY_VEL_MAX")]->shortDesc, QStringLiteral("Maximum horizontal velocity"));
    // The list was last cleared before the second visit, so finding it empty here covers both of
    // the later loads.
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(opened(), 2u);
}

TEST_F(ParameterMetadataEndToEnd, ArduPilotDescriptionsGetTheDefaultsOfTheVehiclesParameterPack) {
    LoopbackRig rig(sim::Autopilot::ardupilot);
    const int link = rig.connectAndStartVehicle();
    ASSERT_TRUE(waitUntil([&] { return !rig.telemetry.empty(); }, 10s));
    auto repository = repositoryOver(rig);

    const auto metadata = load(*repository, ParameterMetadataKind::arduCopter, link);
    ASSERT_TRUE(metadata) << metadata.error().message.toStdString();
    // The source stays bundled although the defaults come from the vehicle: it names where the
    // descriptions came from.
    EXPECT_EQ(metadata->source(), ParameterMetadataSource::bundled);
    // The streamed part is evaluated on failure only, which is exactly when there is a warning to
    // dereference.
    EXPECT_FALSE(metadata->warning()) << metadata->warning()->toStdString();
    const sim::ParamTable table = sim::ParamTable::defaults(sim::Autopilot::ardupilot);
    const sim::Param* wpnav = table.find("WPNAV_SPEED");
    ASSERT_TRUE(wpnav);
    const ParameterMeta* speed = (*metadata)[QStringLiteral("WPNAV_SPEED")];
    ASSERT_TRUE(speed);
    // The expected default goes through float because the pack's value has single precision. A
    // table value of 0.1, for example, would come back as about 0.1000000015 and differ from the
    // plain double.
    EXPECT_EQ(speed->defaultValue, static_cast<double>(static_cast<float>(wpnav->value)));
    // Translated, with the English kept beside it.
    const ParameterMeta* rcMin = (*metadata)[QStringLiteral("RC1_MIN")];
    ASSERT_TRUE(rcMin);
    EXPECT_EQ(rcMin->shortDesc, QStringLiteral("遙控最小 PWM"));
    // The English text is optional, so its presence is checked before it is read.
    ASSERT_TRUE(rcMin->untranslated);
    EXPECT_EQ(rcMin->untranslated->shortDesc, QStringLiteral("RC min PWM"));
    EXPECT_TRUE(metadata->hasDefaults());
}

}  // namespace
}  // namespace kestrix::e2e
