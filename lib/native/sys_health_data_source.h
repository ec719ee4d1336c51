#pragma once

#include "core/stream.h"
#include "native/sys_health.h"

namespace kestrix {

// The vehicles' sensor health reports. Errors are the binding's exceptions as error events.
// Used on the event loop only; the stream is broadcast.
class SysHealthDataSource {
  public:
    virtual ~SysHealthDataSource() = default;

    // Every vehicle's health reports in arrival order.
    virtual Stream<SysHealthModel> updates() = 0;
};

}  // namespace kestrix
