#pragma once

#include <memory>

#include "native/autopilot_event_data_source.h"
#include "native/kestrix_session.h"

namespace kestrix {

// Autopilot events over the native session. Keeps no state of its own.
class AutopilotEventFfiDataSource final : public AutopilotEventDataSource {
  public:
    // Switches the session's events feature on; throws KestrixUnsupportedException when the
    // loaded core lacks it.
    explicit AutopilotEventFfiDataSource(std::shared_ptr<KestrixSession> session);

    Stream<AutopilotEventModel> events() override;

  private:
    std::shared_ptr<KestrixSession> _session;
};

}  // namespace kestrix
