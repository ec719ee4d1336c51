#pragma once

#include "core/stream.h"
#include "native/status_text.h"

namespace kestrix {

// The vehicles' status texts. Errors are the binding's exceptions as error events. Used on the
// event loop only; the stream is broadcast.
class StatusTextDataSource {
  public:
    virtual ~StatusTextDataSource() = default;

    // Every vehicle's status texts in arrival order.
    virtual Stream<StatusTextModel> texts() = 0;
};

}  // namespace kestrix
