// The core's transfers over loopback UDP, in real time: a full download of 1000 parameters from a
// simulated PX4, and a 200-item mission upload to a simulated ArduPilot in its realistic mode
// (it asks for each item and asks again only after 1 s of silence, as the real one does), on a
// clean link and with 5 % of the frames lost each way. Each iteration times one transfer from
// the request to its end; the core and the vehicle are set up once per run.
//
// Argument: loss in percent.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kestrix_core.h"
#include "mavlink/mavlink.h"
#include "simvehicle/simulator.h"

namespace {

using namespace std::chrono_literals;
namespace mav = kestrix::mavlink;
namespace sim = kestrix::sim;
using Clock = std::chrono::steady_clock;

constexpr int kParams = 1000;
constexpr int kItems = 200;

// A parameter file of exactly kParams entries of mixed types.
std::string writeParamFile() {
    char path[] = "/tmp/kestrix_bench_params_XXXXXX";
    const int fd = ::mkstemp(path);
    ::close(fd);
    std::ofstream out(path);
    for (int i = 0; i < kParams; ++i) {
        const bool real = i % 3 != 0;
        out << "1\t1\tBENCH_P" << i << '\t' << (real ? i * 0.25 : i) << '\t' << (real ? 9 : 6) << '\n';
    }
    return path;
}

// One core with one UDP link, and one simulated PX4 vehicle on it, heard.
class Rig {
  public:
    Rig(double lossPercent, const std::string& paramFile, sim::Autopilot autopilot = sim::Autopilot::px4) {
        KestrixConfig config{};
        kestrix_config_init(&config);
        kestrix_create(&config, &_handle);
        kestrix_param_set_value_callback(_handle, onValue, this);
        kestrix_param_set_list_callback(_handle, onList, this);
        const std::uint16_t port = kestrix::sim::free_udp_port();
        KestrixLinkConfig udp{};
        udp.type = KESTRIX_LINK_UDP;
        std::strcpy(udp.address, "127.0.0.1");
        udp.port = port;
        kestrix_link_connect(_handle, &udp, &_link);
        sim::VehicleConfig vehicle;
        vehicle.params_file = paramFile;
        vehicle.autopilot = autopilot;
        vehicle.realistic = autopilot == sim::Autopilot::ardupilot;
        sim::LinkConfig link;
        link.port = port;
        _sim.add_vehicle(vehicle, link, sim::FaultSettings{.loss_percent = lossPercent});
        _sim.start();
        KestrixVehicleInfo info{};
        const auto id = vehicle_id();
        for (int i = 0; i < 1000 && kestrix_vehicle_info_get(_handle, &id, &info) != KESTRIX_OK; ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }
    ~Rig() {
        _sim.stop();
        kestrix_param_set_value_callback(_handle, nullptr, nullptr);
        kestrix_param_set_list_callback(_handle, nullptr, nullptr);
        kestrix_destroy(_handle);
    }

    KestrixHandle* handle() const { return _handle; }
    KestrixVehicleId vehicle_id() const { return KestrixVehicleId{_link, 1, 0, 0}; }

    // Requests the list and waits for its end.
    std::optional<KestrixParamListResult> downloadParams() {
        {
            std::lock_guard lock(_mutex);
            _list.reset();
        }
        const auto id = vehicle_id();
        if (kestrix_param_request_list(_handle, &id) != KESTRIX_OK) {
            return std::nullopt;
        }
        std::unique_lock lock(_mutex);
        _done.wait_for(lock, 60s, [this] { return _list.has_value(); });
        return _list;
    }

  private:
    static void onValue(KestrixHandle*, KestrixParamValue* value, void*) { kestrix_free_buffer(value); }
    static void onList(KestrixHandle*, KestrixParamListResult* result, void* user) {
        auto* rig = static_cast<Rig*>(user);
        {
            std::lock_guard lock(rig->_mutex);
            rig->_list = *result;
        }
        kestrix_free_buffer(result);
        rig->_done.notify_all();
    }

    KestrixHandle* _handle = nullptr;
    std::uint8_t _link = 0;
    sim::Simulator _sim{sim::SimulatorOptions{.speedup = 1}};
    std::mutex _mutex;
    std::condition_variable _done;
    std::optional<KestrixParamListResult> _list;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_ParamDownload(benchmark::State& state) {
    const std::string file = writeParamFile();
    {
        Rig rig(static_cast<double>(state.range(0)), file);
        double worst = 0;
        std::int64_t incomplete = 0;
        for (auto _ : state) {
            const auto started = Clock::now();
            const auto result = rig.downloadParams();
            const double took = seconds(Clock::now() - started);
            state.SetIterationTime(took);
            worst = std::max(worst, took);
            if (!result || result->status != KESTRIX_OK || result->received != kParams ||
                result->total != kParams) {
                ++incomplete;
            }
        }
        state.counters["worst_s"] = worst;
        state.counters["incomplete"] = static_cast<double>(incomplete);
    }
    std::remove(file.c_str());
}
BENCHMARK(BM_ParamDownload)->Arg(0)->Arg(5)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MissionUpload(benchmark::State& state) {
    Rig rig(static_cast<double>(state.range(0)), "", sim::Autopilot::ardupilot);  // the built-in parameter table
    std::vector<KestrixMissionItem> items(kItems);
    for (int i = 0; i < kItems; ++i) {
        KestrixMissionItem& item = items[static_cast<std::size_t>(i)];
        item.seq = static_cast<std::uint32_t>(i);
        item.command = i == 0 ? mav::MavCmd::NAV_TAKEOFF : mav::MavCmd::NAV_WAYPOINT;
        item.frame = mav::MavFrame::GLOBAL_RELATIVE_ALT_INT;
        item.autocontinue = 1;
        item.x = 24.0 + i * 1e-5;
        item.y = 121.0 + i * 1e-5;
        item.z = 30;
    }
    const auto id = rig.vehicle_id();
    double worst = 0;
    std::int64_t failed = 0;
    std::uint64_t request = 1;
    for (auto _ : state) {
        const auto started = Clock::now();
        const std::int32_t status =
            kestrix_mission_upload(rig.handle(), &id, items.data(), kItems, request++);
        const double took = seconds(Clock::now() - started);
        state.SetIterationTime(took);
        worst = std::max(worst, took);
        failed += status != KESTRIX_OK ? 1 : 0;
    }
    state.counters["worst_s"] = worst;
    state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_MissionUpload)->Arg(0)->Arg(5)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
