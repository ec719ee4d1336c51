#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "simvehicle/fault_settings.h"
#include "simvehicle/link_config.h"
#include "simvehicle/sim_time.h"
#include "simvehicle/vehicle.h"
#include "simvehicle/vehicle_config.h"

namespace kestrix::sim {

struct SimulatorOptions {
  // Simulated seconds per real second when the simulation follows the wall clock.
  double speedup = 1.0;
  // When set, simulated time moves only through advance(): tests step it.
  bool manual_time = false;
  // How often the vehicles are moved on: real time when following the clock, simulated time
  // per step of advance().
  std::chrono::milliseconds tick{10};
  std::uint32_t seed = 1;
};

// Runs simulated vehicles, each on its own link, on one I/O thread. Add the vehicles, then
// start(); everything about a vehicle after that happens on the I/O thread (with_vehicle).
class Simulator {
 public:
  explicit Simulator(SimulatorOptions options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Opens the vehicle's link at once; throws std::runtime_error when the link cannot be opened
  // or the parameter file not read. Returns the vehicle's index.
  std::size_t add_vehicle(const VehicleConfig& vehicle, const LinkConfig& link, const FaultSettings& faults = {});

  void start();
  void stop();

  // Manual time only: runs the simulation `duration` further and returns when it has.
  void advance(SimDuration duration);

  std::size_t size() const noexcept;
  // The port a server link listens on (useful with port 0) or a client link sends from.
  std::uint16_t local_port(std::size_t vehicle) const;
  // The device a ground station opens for a pseudo-terminal link.
  std::string device_path(std::size_t vehicle) const;

  void set_faults(std::size_t vehicle, const FaultSettings& faults);

  // Runs f(Vehicle&) on the I/O thread and returns its result. Not from the I/O thread itself.
  template <class F>
  auto with_vehicle(std::size_t vehicle, F&& f) -> std::invoke_result_t<F, Vehicle&> {
    using R = std::invoke_result_t<F, Vehicle&>;
    std::packaged_task<R()> task([&] { return f(vehicle_at(vehicle)); });
    auto result = task.get_future();
    run_on_io([&] { task(); });
    return result.get();
  }

 private:
  struct Impl;
  Vehicle& vehicle_at(std::size_t index);
  // Runs `job` on the I/O thread (directly when it is not running) and waits for it.
  void run_on_io(const std::function<void()>& job);

  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrix::sim
