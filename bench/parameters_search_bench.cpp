// Filtering the parameters page by a search text: 1500 parameters of an ArduCopter with their
// translated descriptions, through the state holder's rows step and the table model, as one
// search text that has waited out its delay does.
#include <benchmark/benchmark.h>

#include "parameters/parameter_metadata_asset_data_source.h"
#include "parameters/parameter_metadata_decoding.h"
#include "parameters/parameter_table_model.h"
#include "parameters/parameters_bloc.h"
#include "qt_benchmark_main.h"

namespace kestrix {
namespace {

// One unfiltered page state, shared by the three searches and built outside their timed loops.
const ParametersState& pageOf1500() {
    static const ParametersState state = [] {
        const auto read = ParameterMetadataAssetDataSource::readApplicationAsset;
        ParameterMetadata metadata = decodeParameterMetadata(
            read(ParameterMetadataAssetDataSource::assetOf(ParameterMetadataKind::arduCopter)));
        metadata = metadata.translated(decodeParameterTranslations(
            read(QString::fromLatin1(ParameterMetadataAssetDataSource::kTranslationAsset))));
        ParameterValues values;
        for (const ParameterMeta& meta : metadata.entries()) {
            // The size is checked before each insertion, so the set stops at exactly 1500. The
            // counts given to ParameterSet below are fixed at 1500 and rely on the metadata
            // describing at least that many.
            if (values.size() == 1500) break;
            values.set(meta.name, values.size() % 7);
        }
        ParametersState s;
        s.params = ParameterSet(values, {}, 1500, 1500, ParameterSyncStatus::complete);
        s.metadata = metadata;
        // The categories are filled in first, and the rows step then works on that state.
        return withParameterRows(withParameterCategories(s));
    }();
    return state;
}

void filterBy(benchmark::State& state, const QString& search) {
    // A copy, so that setting the search text leaves the shared state as it was.
    ParametersState s = pageOf1500();
    ParameterTableModel model;
    std::size_t shown = 0;
    for (auto _ : state) {
        s.search = search;
        // The result goes into a new state and s keeps its own rows, so every pass filters from
        // the same starting point.
        ParametersState filtered = withParameterRows(s);
        // The count has to be read before the rows are moved into the model.
        shown = filtered.rows.size();
        model.setRows(std::move(filtered.rows));
        // Emptying the model makes the next pass fill it from nothing again; this reset is part of
        // the measured time.
        model.setRows({});
    }
    state.counters["parameters"] = s.params.values().size();
    state.counters["rows"] = static_cast<double>(shown);
}

void BM_SearchByName(benchmark::State& state) { filterBy(state, QStringLiteral("rtl")); }
BENCHMARK(BM_SearchByName)->Unit(benchmark::kMillisecond);

void BM_SearchByChineseDescription(benchmark::State& state) { filterBy(state, QStringLiteral("速度")); }
BENCHMARK(BM_SearchByChineseDescription)->Unit(benchmark::kMillisecond);

// A text meant to match no row, so the time is that of the search itself with next to nothing for
// the model to show. The rows counter tells whether it did.
void BM_SearchMatchingNothing(benchmark::State& state) { filterBy(state, QStringLiteral("zzzz_nothing")); }
BENCHMARK(BM_SearchMatchingNothing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrix

int main(int argc, char** argv) { return kestrix::runQtBenchmarks(argc, argv); }
