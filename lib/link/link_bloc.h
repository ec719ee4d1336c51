#pragma once

#include <memory>
#include <variant>

#include <qcoro/qcorotask.h>

#include "core/bloc.h"
#include "core/clock.h"
#include "link/link_state.h"
#include "link/link_use_cases.h"

namespace kestrix {

// Closes every link and opens the enabled profiles again.
struct LinkAutoConnectRequested {
    bool operator==(const LinkAutoConnectRequested&) const = default;
};
using LinkEvent = std::variant<LinkAutoConnectRequested>;

// Owns every vehicle link of the application. Each request closes what is open, reads the
// profiles, opens every enabled and valid UDP and TCP profile, starts the serial probe when
// serial profiles are enabled, and then folds the core's status reports into one LinkState. A
// new request supersedes the run in progress.
class LinkBloc : public Bloc<LinkState, LinkEvent> {
  public:
    LinkBloc(std::shared_ptr<ConnectLink> connectLink, std::shared_ptr<DisconnectLink> disconnectLink,
             std::shared_ptr<GetConnectionSettings> getConnectionSettings,
             std::shared_ptr<GetLinkStatusStream> getLinkStatusStream,
             std::shared_ptr<ListSerialPorts> listSerialPorts, Clock& clock = systemClock());
    // Links still open are closed in the background.
    ~LinkBloc() override;

    // Stops the probe, waits for it, closes every open link (failures ignored), then closes the
    // holder. The holder must live until this completes.
    QCoro::Task<void> shutdown();
    // Closes the holder at once; the probe is stopped and the links are closed in the
    // background.
    void close() override;

    struct Runtime;

  private:
    std::shared_ptr<Runtime> _runtime;
};

}  // namespace kestrix
