#pragma once

#include <memory>

#include "native/kestrix_session.h"
#include "native/sys_health_data_source.h"

namespace kestrix {

// Sensor health over the native session. Keeps no state of its own.
class SysHealthFfiDataSource final : public SysHealthDataSource {
  public:
    // Switches the session's sensor-health feature on; throws KestrixUnsupportedException when
    // the loaded core lacks it.
    explicit SysHealthFfiDataSource(std::shared_ptr<KestrixSession> session);

    Stream<SysHealthModel> updates() override;

  private:
    std::shared_ptr<KestrixSession> _session;
};

}  // namespace kestrix
