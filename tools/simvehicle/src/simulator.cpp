/*
 * Runs all vehicles on one io_context served by a single thread and moves their simulated time,
 * either by timer ticks that follow the wall clock or by advance() in manual mode. Received bytes
 * go through a port's parser and fault filter to its vehicle, and outgoing frames pass the same
 * filter on the way to the link. Vehicles are added before start(). Once it runs, advance() and
 * set_faults() hand their work to the io thread and wait for it.
 */
#include "simvehicle/simulator.h"

#include <stdexcept>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "fault_injector.h"
#include "link.h"
#include "mavlink/parser.h"

namespace kestrix::sim {

namespace {

// One vehicle with its link: frames in through the parser and the fault filter, frames out
// through the fault filter onto the link.
struct Port {
  // The callbacks capture this, so a Port must stay at one address. The link is opened last, once
  // the vehicle that its bytes lead to exists; until then the null check discards outgoing bytes.
  Port(asio::io_context& io, const VehicleConfig& config, const LinkConfig& link_config, const FaultSettings& settings,
       std::uint32_t seed)
      : faults(seed, [this](std::span<const std::uint8_t> bytes) {
          if (link) link->send(bytes);
        }) {
    faults.set(settings);
    vehicle = std::make_unique<Vehicle>(config, [this](std::span<const std::uint8_t> frame) {
      faults.outgoing(frame, vehicle->now());
    });
    link = open_link(io, link_config, [this](std::span<const std::uint8_t> bytes) {
      parser.feed(bytes, [this](const mavlink::Frame& frame) {
        if (faults.incoming()) vehicle->receive(frame);
      });
    });
    vehicle->set_connection_drop([this] {
      if (link) link->drop_connections();
    });
  }

  // The vehicle goes first, so frames it produces at this time are with the fault filter before
  // release() runs.
  void advance(SimTime now) {
    vehicle->advance(now);
    faults.release(now);
  }

  // Members are destroyed in reverse order: the link goes first, while the parser, vehicle and
  // filter its callback uses still exist.
  FaultInjector faults;
  mavlink::Parser parser;
  std::unique_ptr<Vehicle> vehicle;
  std::unique_ptr<Link> link;
};

}  // namespace

struct Simulator::Impl {
  explicit Impl(SimulatorOptions o) : options(o), timer(io) {}

  void advance_all(SimTime now) {
    sim_now = now;
    for (auto& port : ports) port->advance(now);
  }

  // Following the wall clock: every tick moves simulated time to where the clock says.
  void schedule_tick() {
    // Counting from the previous expiry rather than from now keeps small delays from adding up.
    timer.expires_at(timer.expiry() + options.tick);
    timer.async_wait([this](asio::error_code ec) {
      if (ec) return;
      const auto real = std::chrono::steady_clock::now() - started;
      // Taken from the total time since the start, so a late tick loses nothing: 3 s at a speedup
      // of 2 give 6 s.
      advance_all(std::chrono::duration_cast<SimDuration>(real * options.speedup));
      schedule_tick();
    });
  }

  SimulatorOptions options;
  // Declared before the timer and the ports, so it outlives both.
  asio::io_context io;
  asio::steady_timer timer;
  std::vector<std::unique_ptr<Port>> ports;
  std::thread thread;
  std::chrono::steady_clock::time_point started;
  SimTime sim_now{0};
  bool running = false;
};

Simulator::Simulator(SimulatorOptions options) : impl_(std::make_unique<Impl>(options)) {
  // Written as a negation so that NaN is refused too.
  if (!(options.speedup > 0)) throw std::invalid_argument("speedup must be above 0");
  if (options.tick.count() <= 0) throw std::invalid_argument("tick must be above 0");
}

Simulator::~Simulator() { stop(); }

std::size_t Simulator::add_vehicle(const VehicleConfig& vehicle, const LinkConfig& link, const FaultSettings& faults) {
  if (impl_->running) throw std::logic_error("add vehicles before starting the simulator");
  // The position makes the seeds differ between vehicles and the same on each run: with seed 1 the
  // second vehicle gets 7919 + 1 = 7920.
  const auto seed = impl_->options.seed * 7919u + static_cast<std::uint32_t>(impl_->ports.size());
  impl_->ports.push_back(std::make_unique<Port>(impl_->io, vehicle, link, faults, seed));
  return impl_->ports.size() - 1;
}

void Simulator::start() {
  if (impl_->running) return;
  impl_->running = true;
  // After an earlier stop(), run() would return at once without this.
  impl_->io.restart();
  impl_->started = std::chrono::steady_clock::now();
  // Done before the thread exists, so nothing else touches the vehicles yet.
  impl_->advance_all(SimTime{0});
  if (!impl_->options.manual_time) {
    impl_->timer.expires_at(std::chrono::steady_clock::now());
    impl_->schedule_tick();
  }
  impl_->thread = std::thread([this] {
    // In manual mode no timer is pending; the guard keeps run() from returning when there is
    // nothing to do.
    auto work = asio::make_work_guard(impl_->io);
    impl_->io.run();
  });
}

void Simulator::stop() {
  if (!impl_->running) return;
  impl_->io.stop();
  // running turns false only after the join, so later jobs run on the caller's thread with no io
  // thread beside them.
  impl_->thread.join();
  impl_->running = false;
}

// The wait keeps what the job captures by reference alive until it is done. Calling this on the io
// thread while running would block for ever, as that thread would wait for itself.
void Simulator::run_on_io(const std::function<void()>& job) {
  if (!impl_->running) {
    job();
    return;
  }
  std::promise<void> done;
  asio::post(impl_->io, [&] {
    job();
    done.set_value();
  });
  done.get_future().wait();
}

void Simulator::advance(SimDuration duration) {
  if (!impl_->options.manual_time) throw std::logic_error("advance() needs manual time");
  // The last step is shortened to end exactly on time: 50 ms with a 20 ms tick stops at 20, 40 and
  // 50.
  run_on_io([&] {
    const SimTime end = impl_->sim_now + duration;
    const auto step = std::chrono::duration_cast<SimDuration>(impl_->options.tick);
    while (impl_->sim_now < end) impl_->advance_all(std::min(end, impl_->sim_now + step));
  });
}

std::size_t Simulator::size() const noexcept { return impl_->ports.size(); }

// An index out of range throws std::out_of_range.
std::uint16_t Simulator::local_port(std::size_t vehicle) const { return impl_->ports.at(vehicle)->link->local_port(); }

std::string Simulator::device_path(std::size_t vehicle) const { return impl_->ports.at(vehicle)->link->device_path(); }

void Simulator::set_faults(std::size_t vehicle, const FaultSettings& faults) {
  Port& port = *impl_->ports.at(vehicle);
  run_on_io([&] { port.faults.set(faults); });
}

Vehicle& Simulator::vehicle_at(std::size_t index) { return *impl_->ports.at(index)->vehicle; }

}  // namespace kestrix::sim
