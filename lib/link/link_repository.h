#pragma once

#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "core/stream.h"
#include "link/link_connection.h"
#include "native/link_status.h"

namespace kestrix {

// Opens and closes vehicle links through the native core and offers their status reports.
// Never throws: every error comes back as a Failure.
class LinkRepository {
  public:
    virtual ~LinkRepository() = default;

    // The core's id of the new link.
    virtual QCoro::Task<Result<int>> connect(LinkConnection connection) = 0;
    virtual QCoro::Task<Result<void>> disconnect(int linkId) = 0;
    // Status reports of every open link (probe trials included). Each error event carries a
    // Failure (std::rethrow_exception gives it) and the stream goes on. Broadcast.
    virtual Result<Stream<LinkStatus>> watchLinkStatus() = 0;
};

}  // namespace kestrix
