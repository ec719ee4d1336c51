// Telemetry-sized records through BoundedStreamQueue: eight vehicles, drains between bursts.
// Counts heap allocations in the measured loop to show that a steady flow allocates nothing per
// record (the zero-delay drain timer allocates once per burst).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "core/bounded_stream_queue.h"
#include "core/fake_clock.h"

namespace {

std::size_t g_allocations = 0;

struct TelemetryRecord {
    std::uint8_t linkId = 0;
    std::uint8_t systemId = 0;
    std::uint16_t flags = 0;
    std::uint32_t sequence = 0;
    double values[18] = {};  // position, attitude, speeds, battery and the like
};
static_assert(sizeof(TelemetryRecord) >= 150);

using Key = std::pair<int, int>;

void run(benchmark::State& state, int vehicles, int burst) {
    constexpr int kRecords = 1'000'000;
    kestrix::FakeClock clock;
    kestrix::StreamController<TelemetryRecord> source{
        kestrix::StreamOptions{.broadcast = false, .sync = true}};
    int depthReports = 0;
    kestrix::BoundedStreamQueue<TelemetryRecord, Key> queue(
        source.stream(), [](const TelemetryRecord& r) { return Key(r.linkId, r.systemId); },
        [&](const kestrix::StreamQueueDepth&) { ++depthReports; }, 32, clock);
    std::uint64_t delivered = 0;
    double checksum = 0;
    kestrix::Subscription subscription = queue.stream().listen([&](const TelemetryRecord& r) {
        ++delivered;
        checksum += r.values[0];
    });

    TelemetryRecord record;
    std::size_t allocations = 0;
    std::size_t drains = 0;
    for (auto _ : state) {
        const std::size_t before = g_allocations;
        for (int i = 0; i < kRecords; ++i) {
            record.systemId = static_cast<std::uint8_t>(i % vehicles + 1);
            record.sequence = static_cast<std::uint32_t>(i);
            record.values[0] = i;
            source.add(record);
            if ((i + 1) % burst == 0) {
                clock.flush();
                ++drains;
            }
        }
        clock.flush();
        allocations += g_allocations - before;
    }
    benchmark::DoNotOptimize(checksum);
    const double records = static_cast<double>(state.iterations()) * kRecords;
    state.SetItemsProcessed(static_cast<std::int64_t>(records));
    state.counters["allocs_per_record"] = static_cast<double>(allocations) / records;
    state.counters["allocs_per_drain"] =
        drains ? static_cast<double>(allocations) / static_cast<double>(drains) : 0;
    state.counters["delivered_per_record"] = static_cast<double>(delivered) / records;
    state.counters["high_water"] = queue.lastDepth().highWater;
}

// Eight vehicles, drained every 64 records: coalescing keeps the queue at eight entries.
void BM_TelemetryEightVehicles(benchmark::State& state) { run(state, 8, 64); }
// Forty keys between drains: the queue fills to 32 and drops the oldest.
void BM_TelemetryOverflow(benchmark::State& state) { run(state, 40, 64); }

}  // namespace

BENCHMARK(BM_TelemetryEightVehicles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TelemetryOverflow)->Unit(benchmark::kMillisecond);

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
