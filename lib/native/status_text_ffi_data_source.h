#pragma once

#include <memory>

#include "native/kestrix_session.h"
#include "native/status_text_data_source.h"

namespace kestrix {

// Status texts over the native session. Keeps no state of its own.
class StatusTextFfiDataSource final : public StatusTextDataSource {
  public:
    // Switches the session's calibration feature on, which carries the status texts; throws
    // KestrixUnsupportedException when the loaded core lacks it.
    explicit StatusTextFfiDataSource(std::shared_ptr<KestrixSession> session);

    Stream<StatusTextModel> texts() override;

  private:
    std::shared_ptr<KestrixSession> _session;
};

}  // namespace kestrix
