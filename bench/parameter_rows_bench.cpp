// The parameter table's rows over a whole ArduCopter set with its shipped descriptions: every
// search text, tab or filter change recomputes them, so they must stay well inside a frame.
#include <benchmark/benchmark.h>

#include "parameters/parameter_metadata_asset_data_source.h"
#include "parameters/parameter_metadata_decoding.h"
#include "parameters/parameter_rows.h"
#include "parameters/parameter_value_text.h"
#include "qt_benchmark_main.h"

namespace kestrix {
namespace {

// Both halves come from the same decoded metadata, so every value in the set has a description to
// be looked up by name.
struct CopterTable {
    ParameterMetadata metadata;
    ParameterSet params;
};

// Every described copter parameter, valued at its index, with the translations applied.
const CopterTable& copterTable() {
    // Built on the first call and kept for the life of the process. The benchmarks take the
    // reference before their timed loops, so decoding and translating stay out of the figures.
    static const CopterTable table = [] {
        const auto read = ParameterMetadataAssetDataSource::readApplicationAsset;
        ParameterMetadata metadata = decodeParameterMetadata(
            read(ParameterMetadataAssetDataSource::assetOf(ParameterMetadataKind::arduCopter)));
        // The translated copy replaces the original before the names are read; the Chinese search
        // below depends on translated text being in the table.
        metadata = metadata.translated(decodeParameterTranslations(
            read(QString::fromLatin1(ParameterMetadataAssetDataSource::kTranslationAsset))));
        ParameterValues values;
        int i = 0;
        // The counter rises before the modulo, so the values run 1, 2, ... 6, 0 and then start
        // again.
        for (const ParameterMeta& meta : metadata.entries()) values.set(meta.name, ++i % 7);
        const int count = values.size();
        // The same count serves as received and total, which is what a complete set looks like. It
        // is taken from the values, not from the loop counter.
        return CopterTable{metadata, ParameterSet(values, {}, count, count, ParameterSyncStatus::complete)};
    }();
    return table;
}

void BM_RowsOfAGroup(benchmark::State& state) {
    const CopterTable& t = copterTable();
    const ParameterGroupRef group{QStringLiteral("Standard"), QStringLiteral("ATC")};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            parameterRows({}, group, false, t.metadata, t.params, {}, QString(), ParameterTab::full));
    }
    // This counter gives the size of the whole set, not the number of rows in the group.
    state.counters["parameters"] = t.params.values().size();
}
BENCHMARK(BM_RowsOfAGroup)->Unit(benchmark::kMillisecond);

// No group is passed here, only a search text.
void BM_RowsOfASearch(benchmark::State& state) {
    const CopterTable& t = copterTable();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            parameterRows({}, std::nullopt, false, t.metadata, t.params, {}, QStringLiteral("速度"), ParameterTab::full));
    }
}
BENCHMARK(BM_RowsOfASearch)->Unit(benchmark::kMillisecond);

void BM_CategoriesOfTheSet(benchmark::State& state) {
    const CopterTable& t = copterTable();
    for (auto _ : state) benchmark::DoNotOptimize(parameterCategories(t.params, t.metadata));
}
BENCHMARK(BM_CategoriesOfTheSet)->Unit(benchmark::kMillisecond);

void BM_ValueTexts(benchmark::State& state) {
    ParameterMeta meta;
    meta.decimalPlaces = 3;
    // The value moves on by 0.37 each pass (0.1, 0.47, 0.84, ...), so the two formatters, which
    // are timed together, do not see one constant input.
    double value = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(float32Text(value));
        benchmark::DoNotOptimize(parameterNumberText(ParameterType::real32, &meta, value));
        value += 0.37;
    }
}
BENCHMARK(BM_ValueTexts);

}  // namespace
}  // namespace kestrix

int main(int argc, char** argv) { return kestrix::runQtBenchmarks(argc, argv); }
