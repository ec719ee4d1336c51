// Loading descriptions: PX4's from the vehicle over FTP or HTTP with the disk cache and the
// per-CRC memo, ArduPilot's from the assets with the vehicle's defaults, and their failures.
#include <gtest/gtest.h>

#include "printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/decompression.h"
#include "core/fake_clock.h"
#include "core/map_transport_error.h"
#include "fake_vehicle_files.h"
#include "native/event_loop.h"
#include "native/task_outcome.h"
#include "parameters/parameter_metadata_decoding.h"
#include "parameters/parameter_metadata_repository_impl.h"
#include "recorded_px4_metadata.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::FakeVehicleFiles;
using test::FakeWeb;

const QString kGeneralUri = QStringLiteral("mftp://[;comp=1]/etc/extras/component_general.json");
const QString kGeneralPath = QStringLiteral("/etc/extras/component_general.json");
// The space in the file name must reach the vehicle unchanged, but turns into an underscore in the
// cache key.
const QString kParamsUri = QStringLiteral("mftp://[;comp=1]/etc/extras/param meta.json.xz");
const QString kParamsPath = QStringLiteral("/etc/extras/param meta.json.xz");
const QString kParamsWeb = QStringLiteral("https://example.com/px4/parameters.json.xz");
// The query asks ArduPilot to add the default values to the packed parameter list.
const QString kPackPath = QStringLiteral("@PARAM/param.pck?withdefaults=1");

const QByteArray kParamsJson = R"({"parameters":[
    {"name":"MPC_XY_VEL_MAX","shortDesc":"Maximum horizontal velocity","units":"m/s","default":12},
    {"name":"COM_RC_LOSS_T","shortDesc":"RC loss time threshold","rebootRequired":true}]})";

// Builds the vehicle's general metadata with an unrelated type 2 entry ahead of the type 1 entry
// that names the parameter file. Without a crc the field is left out, which is a different input
// from a crc of 0. The strings go in without JSON escaping, so they must not hold quotes or
// backslashes.
QByteArray generalFile(const QString& uri, std::optional<std::int64_t> crc, const QString& fallback = {}) {
    QString element = QStringLiteral(R"({"type":1,"uri":"%1")").arg(uri);
    if (crc) element += QStringLiteral(R"(,"fileCrc":%1)").arg(*crc);
    if (!fallback.isEmpty()) element += QStringLiteral(R"(,"uriFallback":"%1")").arg(fallback);
    return QStringLiteral(R"({"version":1,"metadataTypes":[{"type":2,"uri":"x"},%1}]})").arg(element).toUtf8();
}

// What the binding makes of the provider's failure.
QString unavailable() {
    // Taken from the mapping itself, so the tests compare against its text without repeating it.
    return mapTransportError(std::make_exception_ptr(std::runtime_error("file transfer is not available"))).message;
}

// The table is keyed by the English text, not by parameter name. "RC loss time threshold" has no
// entry.
QByteArray translations() {
    return gzip(R"({"strings":{"Maximum horizontal velocity":"最大水平速度","Arm checks":"解鎖檢查"}})");
}

// Fixture with the real repository and a real cache folder, while the vehicle, web, assets and
// clock are fakes. The memo lives in the repository and the disk cache in cacheDir, so a new
// repository forgets the first and keeps the second. This is how the tests tell the two apart.
class MetadataRepositoryTest : public ::testing::Test {
  protected:
    MetadataRepositoryTest() {
        files->metadataAnswer = ComponentMetadataModel{0, 0, true, kGeneralUri, 0x5eed};
        // Must be set before makeRepository passes it on. Each path is recorded before the outcome
        // is known, so failed reads count as well.
        assetReader = [this](const QString& path) -> QByteArray {
            assetReads << path;
            if (path.endsWith(QLatin1String("zh_TW.json.gz"))) {
                if (!translationsReadable) throw std::runtime_error("no such asset");
                return translations();
            }
            if (path.endsWith(QLatin1String("copter.json.gz"))) {
                return gzip(R"({"firmware":"ArduCopter","parameters":[
                    {"name":"ARMING_CHECK","shortDesc":"Arm checks","default":0},{"name":"RTL_ALT"}]})");
            }
            throw std::runtime_error("no such asset");
        };
        repository = makeRepository();
    }

    // The vehicle files come from a function that looks at filesMissing when called, so a test can
    // make file transfer unavailable after the repository exists.
    std::unique_ptr<ParameterMetadataRepositoryImpl> makeRepository() {
        return std::make_unique<ParameterMetadataRepositoryImpl>(
            std::make_shared<ParameterMetadataAssetDataSource>(assetReader),
            std::make_shared<ParameterMetadataCacheDataSource>([this] { return cacheDir.path(); }),
            [this] {
                if (filesMissing) throw std::runtime_error("file transfer is not available");
                return files;
            },
            web, clock);
    }

    // Starts a load; the result arrives in `outcome`.
    void start(ParameterMetadataKind kind = ParameterMetadataKind::px4) {
        // Each load gets its own slot, so a late result of an earlier load cannot show up as the
        // result of this one.
        outcome = std::make_shared<std::optional<Result<ParameterMetadata>>>();
        // The returned task can be dropped: QCoro starts a coroutine at once and lets it run on
        // without its task object.
        keep(repository->load(kind, [this](double p) { progress.push_back(p); }, target), outcome);
    }
    // Takes both arguments by value because a coroutine keeps its parameters in its own frame.
    // References or lambda captures could be gone by the time the load ends.
    static QCoro::Task<void> keep(QCoro::Task<Result<ParameterMetadata>> task,
                                  std::shared_ptr<std::optional<Result<ParameterMetadata>>> out) {
        out->emplace(co_await task);
    }
    Result<ParameterMetadata> finish() {
        // Turns the event loop but leaves the fake clock alone, so a load waiting for a time limit
        // ends only if the test has advanced the clock. If it does not end, the failure below is
        // returned in place of reading an empty optional.
        EXPECT_TRUE(test::runUntil([this] { return outcome->has_value(); }, 5000));
        return outcome->value_or(fail(Failure::timeout(QStringLiteral("load did not end"))));
    }
    Result<ParameterMetadata> load(ParameterMetadataKind kind = ParameterMetadataKind::px4) {
        start(kind);
        return finish();
    }
    // The argument hides the member paramsCrc, so a test can announce a CRC that differs from the
    // real one. The CRC of the general file is not set here but in files->metadataAnswer.
    void servePx4(std::optional<std::int64_t> paramsCrc, const QString& fallback = {}) {
        files->files.insert(kGeneralPath, generalFile(kParamsUri, paramsCrc, fallback));
        files->files.insert(kParamsPath, paramsXz);
    }
    QStringList cacheFiles() const { return QDir(cacheDir.path()).entryList(QDir::Files); }

    QTemporaryDir cacheDir;
    FakeClock clock;
    std::shared_ptr<FakeVehicleFiles> files = std::make_shared<FakeVehicleFiles>();
    std::shared_ptr<FakeWeb> web = std::make_shared<FakeWeb>();
    ParameterMetadataAssetDataSource::AssetReader assetReader;
    QStringList assetReads;
    bool translationsReadable = true;
    bool filesMissing = false;
    std::unique_ptr<ParameterMetadataRepositoryImpl> repository;
    VehicleTarget target{3, 7, AutopilotKind::px4, {}};
    // Collects the reports of all loads in a test until it is cleared.
    std::vector<double> progress;
    std::shared_ptr<std::optional<Result<ParameterMetadata>>> outcome;
    // The order matters: the CRC is taken from the compressed bytes, so they have to be
    // initialised first.
    const QByteArray paramsXz = xz(kParamsJson);
    const std::int64_t paramsCrc = px4Crc32(paramsXz);
};

TEST_F(MetadataRepositoryTest, Px4DescriptionsComeFromTheVehicleTranslatedAndCached) {
    servePx4(paramsCrc);
    const auto result = load();
    ASSERT_TRUE(result) << result.error().message.toStdString();
    EXPECT_EQ(result->source(), ParameterMetadataSource::vehicle);
    ASSERT_EQ(result->size(), 2);
    const ParameterMeta* speed = (*result)[QStringLiteral("MPC_XY_VEL_MAX")];
    EXPECT_EQ(speed->shortDesc, QStringLiteral("最大水平速度"));
    // The English original stays available beside the translation.
    EXPECT_EQ(speed->untranslated->shortDesc, QStringLiteral("Maximum horizontal velocity"));
    EXPECT_EQ(result->rebootParams(), QSet<QString>{QStringLiteral("COM_RC_LOSS_T")});
    EXPECT_EQ(files->downloads, (QStringList{kGeneralPath, kParamsPath}));
    // Progress of the parameter file only: below 1 while it runs, exactly 1 at its end.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_DOUBLE_EQ(progress[0], 0.5);
    EXPECT_DOUBLE_EQ(progress[1], 0.99);
    EXPECT_DOUBLE_EQ(progress[2], 1.0);
    // The CRC is written as lower-case hex.
    const QString key = QStringLiteral("px4_%1_param_meta.json.xz").arg(QString::number(paramsCrc, 16));
    EXPECT_EQ(cacheFiles(), (QStringList{key}));
    // The general metadata's CRC (0x5eed) does not match its content: it is not cached.
    EXPECT_FALSE(cacheFiles().contains(QStringLiteral("px4_5eed_component_general.json")));

    // The same CRC again: the memo answers, the parameter file is not fetched again.
    EXPECT_TRUE(load());
    // Counts the parameter file alone, since the general file is read first to learn which CRC is
    // current.
    EXPECT_EQ(files->downloads.count(kParamsPath), 1);

    // A new run: the disk cache answers without a transfer or a progress report.
    repository = makeRepository();
    // Cleared so that the reports of the first download do not hide a missing or extra one here.
    progress.clear();
    const auto cached = load();
    ASSERT_TRUE(cached);
    EXPECT_EQ((*cached)[QStringLiteral("MPC_XY_VEL_MAX")]->defaultValue, 12.0);
    EXPECT_EQ(files->downloads.count(kParamsPath), 1);
    EXPECT_TRUE(progress.empty());
}

TEST_F(MetadataRepositoryTest, TheCacheKeyNamesTheCrcAndTheSafeLastPartOfTheUri) {
    EXPECT_EQ(parameterMetadataCacheKey({kParamsUri, {}, 0x1A2B}), QStringLiteral("px4_1a2b_param_meta.json.xz"));
    // A CRC of 0 is handled like an absent one: there is no key, so nothing can be cached.
    EXPECT_EQ(parameterMetadataCacheKey({kParamsUri, {}, 0}), std::nullopt);
    EXPECT_EQ(parameterMetadataCacheKey({kParamsUri, {}, {}}), std::nullopt);
    // 255 becomes ff. The part after the last slash is "b?c=..%2F", in which "?", "=" and "%" each
    // turn into "_" while dots stay. The encoded slash is not decoded, so it cannot add a path
    // level.
    EXPECT_EQ(parameterMetadataCacheKey({QStringLiteral("https://h/a/b?c=..%2F"), {}, 255}),
              QStringLiteral("px4_ff_b_c_.._2F"));
}

TEST_F(MetadataRepositoryTest, TheGeneralMetadataIsCachedWhenItsJsonMatchesTheReportedCrc) {
    servePx4(paramsCrc);
    const QByteArray json = files->files.value(kGeneralPath);
    // Served compressed, so that the CRC of the stored bytes and the CRC of the JSON differ and
    // the test can tell which one counts.
    files->files.insert(kGeneralPath, xz(json));
    // A CRC over the compressed file is not what PX4 reports for the general metadata.
    files->metadataAnswer->crc = px4Crc32(xz(json));
    ASSERT_TRUE(load());
    // The one file is the parameter file, whose CRC does cover the compressed bytes.
    EXPECT_EQ(cacheFiles().size(), 1);
    files->metadataAnswer->crc = px4Crc32(json);
    ASSERT_TRUE(load());
    EXPECT_TRUE(cacheFiles().contains(
        QStringLiteral("px4_%1_component_general.json").arg(QString::number(px4Crc32(json), 16))));
    // Both files now come from the cache and the memo.
    const auto downloads = files->downloads.size();
    // The new repository has an empty memo, so the unchanged download count rests on the disk
    // cache.
    repository = makeRepository();
    ASSERT_TRUE(load());
    EXPECT_EQ(files->downloads.size(), downloads);

    // A cached file damaged on disk is fetched again, not trusted and not failed on forever.
    const QString key = QStringLiteral("px4_%1_param_meta.json.xz").arg(QString::number(paramsCrc, 16));
    QFile damaged(cacheDir.filePath(key));
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.seek(20);
    // Overwrites in place, so name and length stay right and only the content gives the damage
    // away. The length is passed because the first byte is zero and would end a C string.
    damaged.write("\x00\x01\x02", 3);
    damaged.close();
    repository = makeRepository();
    const auto healed = load();
    ASSERT_TRUE(healed) << healed.error().message.toStdString();
    // One download from the first load and one for the repair. The bytes read back below show that
    // the repaired file replaced the damaged one.
    EXPECT_EQ(files->downloads.count(kParamsPath), 2);
    QFile rewritten(cacheDir.filePath(key));
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    EXPECT_EQ(rewritten.readAll(), paramsXz);
}

TEST(Px4Crc, ReproducesWhatARealVehicleReportedForItsFiles) {
    // The size is given explicitly because compressed data can contain zero bytes.
    const QByteArray general(reinterpret_cast<const char*>(test::kRecordedGeneralXz), sizeof test::kRecordedGeneralXz);
    const QByteArray actuators(reinterpret_cast<const char*>(test::kRecordedActuatorsXz),
                               sizeof test::kRecordedActuatorsXz);
    EXPECT_EQ(px4Crc32(general), test::kRecordedGeneralXzCrc);
    EXPECT_EQ(px4Crc32(unxz(general)), test::kRecordedGeneralJsonCrc);
    EXPECT_EQ(px4Crc32(actuators), test::kRecordedActuatorsCrc);
    // An empty file gives 0, the same value that the cache and the memo take as no CRC.
    EXPECT_EQ(px4Crc32(QByteArray()), 0u);

    // The two kinds of file differ in what their CRC covers: the decompressed text for the general
    // metadata, the bytes as stored for the files it names. Checking the general file the other
    // way must fail.
    EXPECT_TRUE(matchesCrc(general, test::kRecordedGeneralJsonCrc, CrcCovers::decompressedText));
    EXPECT_FALSE(matchesCrc(general, test::kRecordedGeneralJsonCrc, CrcCovers::storedBytes));
    EXPECT_TRUE(matchesCrc(actuators, test::kRecordedActuatorsCrc, CrcCovers::storedBytes));
    // One damaged byte, inside the compressed data or its check: no match, and no exception.
    for (const qsizetype at : {qsizetype(100), general.size() - 10}) {
        QByteArray damaged = general;
        // Flipping one bit changes the byte whatever its value was. Writing a fixed value could
        // leave it as it is.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x40);
        EXPECT_FALSE(matchesCrc(damaged, test::kRecordedGeneralJsonCrc, CrcCovers::decompressedText)) << at;
    }

    // The general file names the parameter file with the CRC the vehicle gave for it over FTP.
    const auto location = parameterMetadataLocation(decodeMetadataJson(general));
    ASSERT_TRUE(location);
    EXPECT_EQ(location->uri, QStringLiteral("mftp://etc/extras/parameters.json.xz"));
    // Compared as a signed 64-bit number, which holds every 32-bit CRC without turning negative.
    EXPECT_EQ(location->fileCrc, std::int64_t{test::kRecordedParametersCrc});
}

TEST_F(MetadataRepositoryTest, AFileThatDoesNotMatchItsCrcIsUsedButNeitherCachedNorRemembered) {
    // The file itself is intact and decodes, only the announced CRC is off by one.
    servePx4(paramsCrc + 1);
    ASSERT_TRUE(load());
    EXPECT_TRUE(cacheFiles().isEmpty());
    // Not remembered either: the next load fetches it again, so a damaged transfer heals.
    ASSERT_TRUE(load());
    EXPECT_EQ(files->downloads.count(kParamsPath), 2);
}

TEST_F(MetadataRepositoryTest, CrcZeroMeansNoCrcForTheCacheAndTheMemo) {
    servePx4(0);
    ASSERT_TRUE(load());
    ASSERT_TRUE(load());
    // With a matching CRC the second load would leave this at 1. Here each load transfers the file
    // again, and the load without a fileCrc field below makes it 3.
    EXPECT_EQ(files->downloads.count(kParamsPath), 2);
    EXPECT_TRUE(cacheFiles().isEmpty());
    servePx4(std::nullopt);
    ASSERT_TRUE(load());
    EXPECT_EQ(files->downloads.count(kParamsPath), 3);
}

TEST_F(MetadataRepositoryTest, AVehicleTransferThatTimesOutFallsBackToTheWeb) {
    servePx4(paramsCrc, kParamsWeb);
    files->silent << kParamsPath;
    web->files.insert(kParamsWeb, paramsXz);
    start();
    // The clock may move only after the download was requested, otherwise the time limit would
    // start later than the test assumes.
    ASSERT_TRUE(test::runUntil([this] { return files->downloads.contains(kParamsPath); }));
    clock.advance(179s);
    // Lets a fallback that came too early show itself: at 179 s the vehicle still has one second
    // left.
    test::drainEvents();
    EXPECT_TRUE(web->requests.isEmpty());
    clock.advance(1s);
    const auto result = finish();
    ASSERT_TRUE(result) << result.error().message.toStdString();
    EXPECT_EQ(result->size(), 2);
    // The silent transfer is cancelled, not left running beside the web download.
    EXPECT_EQ(files->cancelled.size(), 1u);
    EXPECT_EQ(web->requests, QStringList{kParamsWeb});
    // The web copy has the announced CRC, so it is cached like a file from the vehicle.
    EXPECT_EQ(cacheFiles().size(), 1);
}

// The fallback is listed and would succeed, so the empty request list shows that an exception from
// the transfer ends the load, unlike a time-out.
TEST_F(MetadataRepositoryTest, AnUnexpectedErrorOfThePrimaryIsNotFollowedByTheFallback) {
    servePx4(paramsCrc, kParamsWeb);
    files->broken << kParamsPath;
    web->files.insert(kParamsWeb, paramsXz);
    EXPECT_EQ(load().error(), Failure::parameterMetadata(QStringLiteral("讀取參數說明失敗：transfer stream broke")));
    EXPECT_TRUE(web->requests.isEmpty());
}

TEST_F(MetadataRepositoryTest, WithoutFallbackTheTimeOutIsTheFailure) {
    servePx4(paramsCrc);
    files->silent << kParamsPath;
    start();
    ASSERT_TRUE(test::runUntil([this] { return files->downloads.contains(kParamsPath); }));
    // The same 180 s limit as with a fallback, reached in one step.
    clock.advance(180s);
    EXPECT_EQ(finish().error(), Failure::parameterMetadata(QStringLiteral("下載逾時。")));
}

// The steps can follow each other in one repository because neither file matches its CRC (0x5eed
// for the general file, 1 for the parameter file). Nothing is cached or remembered, so each load
// reads what the step before it has just put in place.
TEST_F(MetadataRepositoryTest, FailuresCarryTheOperatorTexts) {
    const auto failureOf = [this] {
        const auto result = load();
        return result ? QStringLiteral("(no failure)") : result.error().message;
    };
    // General metadata that names no parameter descriptions, or is not usable.
    files->files.insert(kGeneralPath, R"({"metadataTypes":[{"type":2,"uri":"x"},{"type":1,"uri":""}]})");
    EXPECT_EQ(failureOf(), QStringLiteral("飛控的中繼資料清單沒有列出參數說明。"));
    files->files.insert(kGeneralPath, R"({"metadataTypes":{}})");
    EXPECT_EQ(failureOf(), QStringLiteral("飛控的中繼資料清單無法解讀：general metadata has no metadataTypes"));
    files->files.insert(kGeneralPath, "[1]");
    EXPECT_EQ(failureOf(), QStringLiteral("飛控的中繼資料清單無法解讀：general metadata is not a JSON object"));
    files->files.insert(kGeneralPath, "{");
    // Only the start is compared, as the rest is the JSON parser's own text.
    EXPECT_TRUE(failureOf().startsWith(QStringLiteral("飛控的中繼資料無法解讀：")));
    // Locations that are neither mftp nor http(s), and a web file that is missing.
    files->files.insert(kGeneralPath, generalFile(QStringLiteral("file:///etc/passwd"), 1));
    EXPECT_EQ(failureOf(), QStringLiteral("不支援的中繼資料位址：file:///etc/passwd"));
    // The component part lacks its closing bracket, so the address is refused although its scheme
    // is supported.
    files->files.insert(kGeneralPath, generalFile(QStringLiteral("mftp://[;comp=1"), 1));
    EXPECT_EQ(failureOf(), QStringLiteral("不支援的中繼資料位址：mftp://[;comp=1"));
    files->files.insert(kGeneralPath, generalFile(kParamsWeb, 1));
    EXPECT_EQ(failureOf(), QStringLiteral("無法從網路下載參數說明：HTTP 404 (") + kParamsWeb + u')');
    // A parameter file that is missing on the vehicle, or does not decode.
    files->files.insert(kGeneralPath, generalFile(kParamsUri, 1));
    // The general file is found and names the parameter file, which has not been served yet.
    EXPECT_EQ(failureOf(), QStringLiteral("飛控沒有這個檔案"));
    files->files.insert(kParamsPath, xz("[]"));
    EXPECT_EQ(failureOf(), QStringLiteral("飛控的參數說明無法解讀：parameter metadata is not a JSON object"));
    // Cuts the compressed stream short, so decompression fails before any JSON is seen.
    files->files.insert(kParamsPath, paramsXz.left(20));
    EXPECT_TRUE(failureOf().startsWith(QStringLiteral("飛控的參數說明無法解讀：")));
    // A vehicle that reports no location, or no file transfer at all.
    files->metadataAnswer->ok = false;
    EXPECT_EQ(failureOf(), QStringLiteral("飛控沒有回報參數說明的位置。"));
    filesMissing = true;
    EXPECT_EQ(failureOf(), unavailable());
}

TEST_F(MetadataRepositoryTest, NoComponentMetadataAnswerWithinSixSeconds) {
    files->metadataAnswer.reset();
    start();
    // Waits for the request, so that the six seconds are counted from a timer that is already
    // running.
    ASSERT_TRUE(test::runUntil([this] { return files->metadataRequests == 1; }));
    clock.advance(5999ms);
    test::drainEvents();
    EXPECT_FALSE(outcome->has_value());
    clock.advance(1ms);
    // No answer gives the same text as an answer that reports no location.
    EXPECT_EQ(finish().error(), Failure::parameterMetadata(QStringLiteral("飛控沒有回報參數說明的位置。")));
}

// Builds a small packed parameter list. With a low byte of 0x1c it carries defaults, with 0x1b it
// is a valid list without them.
QByteArray pack(std::uint8_t magicLow) {
    // ARMING_CHECK (int8, value 3, default 1), then THR_MIN (float, value 0.5, no default).
    QByteArray bytes;
    // After the two magic bytes comes the entry count, 2, low byte first. In 0x11 the low half is
    // the type, int8, and the high half says that a default follows. In 0xb0 the high half is the
    // name length less one: 11 + 1 = 12 characters for ARMING_CHECK.
    for (int v : {int{magicLow}, 0x67, 2, 0, 0, 0, 0x11, 0xb0}) bytes.append(static_cast<char>(v));
    bytes += "ARMING_CHECK";
    bytes.append(static_cast<char>(3)).append(static_cast<char>(1));
    // Type 4 is a float and the high half is 0, so no default follows the value. 0x60 gives 6 + 1
    // = 7 characters for THR_MIN.
    bytes.append(static_cast<char>(0x04)).append(static_cast<char>(0x60));
    bytes += "THR_MIN";
    for (int v : {0x00, 0x00, 0x00, 0x3f}) bytes.append(static_cast<char>(v));
    return bytes;
}

TEST_F(MetadataRepositoryTest, ArduPilotAssetsGetTheVehicleDefaults) {
    files->files.insert(kPackPath, pack(0x1c));
    const auto result = load(ParameterMetadataKind::arduCopter);
    ASSERT_TRUE(result) << result.error().message.toStdString();
    EXPECT_EQ(result->source(), ParameterMetadataSource::bundled);
    EXPECT_EQ(result->firmware(), QStringLiteral("ArduCopter"));
    EXPECT_FALSE(result->warning());
    // Two parameters come from the asset. THR_MIN is known to the vehicle alone and is added at
    // the end.
    ASSERT_EQ(result->size(), 3);
    // The vehicle's default 1 replaces the asset's 0, and the current value 3 is not used. For
    // THR_MIN, which has no separate default, the current value 0.5 is the default.
    EXPECT_EQ((*result)[QStringLiteral("ARMING_CHECK")]->defaultValue, 1.0);
    EXPECT_EQ((*result)[QStringLiteral("ARMING_CHECK")]->shortDesc, QStringLiteral("解鎖檢查"));
    // The untranslated copy must get the new default too, or the two texts would go with different
    // values.
    EXPECT_EQ((*result)[QStringLiteral("ARMING_CHECK")]->untranslated->defaultValue, 1.0);
    EXPECT_EQ(result->entries().back().name, QStringLiteral("THR_MIN"));
    EXPECT_EQ(result->entries().back().defaultValue, 0.5);
    EXPECT_EQ(progress.back(), 1.0);

    // Again: the asset is remembered, the defaults are read again.
    const int reads = static_cast<int>(assetReads.size());
    ASSERT_TRUE(load(ParameterMetadataKind::arduCopter));
    EXPECT_EQ(assetReads.size(), reads);
    EXPECT_EQ(files->downloads.count(kPackPath), 2);
}

// Missing defaults do not fail the load: both parameters of the asset are still there, and the
// reason travels as a warning.
TEST_F(MetadataRepositoryTest, ArduPilotWithoutUsableDefaultsWarns) {
    const auto warningOf = [this] {
        const auto result = load(ParameterMetadataKind::arduCopter);
        EXPECT_TRUE(result);
        EXPECT_EQ(result ? result->size() : 0, 2);
        return result ? result->warning().value_or(QStringLiteral("(none)")) : QString();
    };
    files->files.insert(kPackPath, pack(0x1b));
    EXPECT_EQ(warningOf(), QStringLiteral("這個韌體沒有提供參數預設值。"));
    // Ten bytes are the 6-byte header, the 2 bytes that open the first entry and 2 of the 12
    // characters of its name.
    files->files.insert(kPackPath, pack(0x1c).left(10));
    EXPECT_EQ(warningOf(), QStringLiteral("飛控的參數預設值無法解讀：param.pck: truncated entry"));
    files->files.remove(kPackPath);
    EXPECT_EQ(warningOf(), QStringLiteral("無法從飛控讀取參數預設值：飛控沒有這個檔案"));
    filesMissing = true;
    EXPECT_EQ(warningOf(), QStringLiteral("無法從飛控讀取參數預設值：") + unavailable());
}

TEST_F(MetadataRepositoryTest, AnUnreadableTranslationTableLeavesLoadsUntranslatedForGood) {
    translationsReadable = false;
    servePx4(paramsCrc);
    const auto first = load();
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[QStringLiteral("MPC_XY_VEL_MAX")]->shortDesc, QStringLiteral("Maximum horizontal velocity"));
    translationsReadable = true;
    const auto second = load();
    ASSERT_TRUE(second);
    // The table is readable again, but the failed first attempt is remembered and not repeated, as
    // the count of 1 below confirms.
    EXPECT_FALSE((*second)[QStringLiteral("MPC_XY_VEL_MAX")]->untranslated);
    EXPECT_EQ(assetReads.count(QString::fromLatin1(ParameterMetadataAssetDataSource::kTranslationAsset)), 1);
}

TEST_F(MetadataRepositoryTest, AMissingAssetFailsTheArduPilotLoad) {
    // The asset reader knows the copter file and the translations, so this read throws. Unlike
    // missing vehicle defaults, a missing asset leaves nothing to show and fails the load.
    const auto result = load(ParameterMetadataKind::arduPlane);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Failure::parameterMetadata(QStringLiteral("讀取參數說明失敗：no such asset")));
}

TEST(ParameterMetadataCache, RefusesUnsafeKeysAndStoresWholeFiles) {
    QTemporaryDir dir;
    // The folder does not exist yet, so the first write has to create it with its parent.
    ParameterMetadataCacheDataSource cache([&] { return dir.filePath(QStringLiteral("deep/param_meta_cache")); });
    // Keys are refused for path separators, parent folders, emptiness and spaces. Callers
    // therefore need the cleaned key that parameterMetadataCacheKey makes.
    for (const char* key : {"../x", "a/b", "", "..", "a b"}) {
        const auto outcome = QCoro::waitFor(test::settle(cache.read(QString::fromLatin1(key))));
        EXPECT_THROW(std::rethrow_exception(outcome.error), std::invalid_argument) << key;
    }
    // A file that is not there is an ordinary miss, not an error, even while the folder is
    // missing.
    EXPECT_EQ(QCoro::waitFor(cache.read(QStringLiteral("px4_1_a.json"))), std::nullopt);
    QCoro::waitFor(cache.write(QStringLiteral("px4_1_a.json"), "one"));
    QCoro::waitFor(cache.write(QStringLiteral("px4_1_a.json"), "two"));
    EXPECT_EQ(QCoro::waitFor(cache.read(QStringLiteral("px4_1_a.json"))), QByteArray("two"));
    // Hidden files are listed too, so a temporary file left behind by either write would be
    // noticed.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("deep/param_meta_cache"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{"px4_1_a.json"});
}

// Reads the real assets of the application, so a damaged or misplaced file fails here. The sizes
// are lower bounds, which lets the assets be renewed without changing the test.
TEST(ParameterMetadataAssets, TheShippedAssetsDecode) {
    for (const auto kind : {ParameterMetadataKind::arduCopter, ParameterMetadataKind::arduPlane,
                            ParameterMetadataKind::arduRover}) {
        const QByteArray bytes =
            ParameterMetadataAssetDataSource::readApplicationAsset(ParameterMetadataAssetDataSource::assetOf(kind));
        const ParameterMetadata metadata = decodeParameterMetadata(bytes);
        EXPECT_GT(metadata.size(), 4000);
        EXPECT_TRUE(metadata[QStringLiteral("ARMING_CHECK")]);
    }
    const auto table = decodeParameterTranslations(ParameterMetadataAssetDataSource::readApplicationAsset(
        QString::fromLatin1(ParameterMetadataAssetDataSource::kTranslationAsset)));
    EXPECT_EQ(table.value(QStringLiteral("RC min PWM")), QStringLiteral("遙控最小 PWM"));
    EXPECT_GT(table.size(), 200);
}

}  // namespace
}  // namespace kestrix
