#pragma once

#include <optional>

#include "clock.h"
#include "kestrix_core.h"
#include "mavlink/messages.h"

namespace vantrel {

// One vehicle's sensor masks from its SYS_STATUS. A report goes out when the masks change,
// and otherwise at most once per `refresh`, so an application that starts listening late
// still learns them without a record for every SYS_STATUS.
class SysHealthReports {
  public:
    explicit SysHealthReports(KestrixVehicleId vehicle, Duration refresh = std::chrono::seconds(1))
        : _vehicle(vehicle), _refresh(refresh) {}

    std::optional<KestrixSysHealth> onSysStatus(const kestrix::mavlink::SysStatus& message, TimePoint now);

  private:
    KestrixVehicleId _vehicle;
    Duration _refresh;
    std::optional<KestrixSysHealth> _last;
    TimePoint _lastReport{};
};

}  // namespace vantrel
