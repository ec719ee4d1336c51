#pragma once

#include <cstdint>
#include <memory>

#include "native/kestrix_session.h"
#include "native/tuning_telemetry_data_source.h"

namespace kestrix {

// Tuning telemetry and autotune over the native session. The control-state bridge runs only
// while `states` has listeners: the first one starts it, the last one leaving stops it (unless
// the session is closing, which stops it anyway). Autotune request ids count from 2^41 on a
// counter of their own.
class TuningTelemetryFfiDataSource final : public TuningTelemetryDataSource {
  public:
    static constexpr std::uint64_t kAutotuneRequestIdBase = std::uint64_t{1} << 41;

    explicit TuningTelemetryFfiDataSource(std::shared_ptr<KestrixSession> session);
    ~TuningTelemetryFfiDataSource() override;
    TuningTelemetryFfiDataSource(const TuningTelemetryFfiDataSource&) = delete;
    TuningTelemetryFfiDataSource& operator=(const TuningTelemetryFfiDataSource&) = delete;

    Stream<ControllerStateModel> states() override;
    void selectStream(int linkId, ControllerStream stream, int systemId) override;
    void requestAutotune(int linkId, int systemId) override;
    Stream<AutotuneAckModel> autotuneAcks() override;

  private:
    void open();
    void close();

    std::shared_ptr<KestrixSession> _session;
    std::optional<Subscription> _bridgeSubscription;
    std::uint64_t _autotuneCounter = kAutotuneRequestIdBase;
    StreamController<ControllerStateModel> _states{StreamOptions{.broadcast = true}};
};

}  // namespace kestrix
