#pragma once

#include "core/stream.h"
#include "native/autopilot_event.h"

namespace kestrix {

// The vehicles' autopilot events, each once and in the order the vehicle numbered them.
// Errors are the binding's exceptions as error events. Used on the event loop only; the
// stream is broadcast.
class AutopilotEventDataSource {
  public:
    virtual ~AutopilotEventDataSource() = default;

    virtual Stream<AutopilotEventModel> events() = 0;
};

}  // namespace kestrix
