#pragma once

#include <cstdint>
#include <memory>

#include "native/kestrix_session.h"
#include "native/sensor_calibration_data_source.h"

namespace kestrix {

// Sensor calibrations over the native session. Keeps only its request counter, which the
// factory reset shares.
class SensorCalibrationFfiDataSource final : public SensorCalibrationDataSource {
  public:
    static constexpr std::uint64_t kRequestIdBase = std::uint64_t{1} << 41;

    // Switches the session's calibration feature on; throws KestrixUnsupportedException when
    // the loaded core lacks it.
    explicit SensorCalibrationFfiDataSource(std::shared_ptr<KestrixSession> session);

    std::uint64_t start(int linkId, int systemId, CalibrationType type) override;
    void proceed(int linkId, int systemId) override;
    void cancel(int linkId, int systemId) override;
    Stream<CalibrationProgressModel> updates() override;
    std::uint64_t sendFactoryReset(int linkId, int systemId) override;
    Stream<FactoryResetAckModel> factoryResetAcks() override;

  private:
    std::shared_ptr<KestrixSession> _session;
    std::uint64_t _counter = kRequestIdBase;
};

}  // namespace kestrix
