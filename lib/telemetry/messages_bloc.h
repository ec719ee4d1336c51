#pragma once

#include <memory>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/bloc.h"
#include "telemetry/vehicle_message_repository.h"

namespace kestrix {

// The application's vehicle messages, newest first.
struct MessagesState {
    std::vector<VehicleMessage> messages{};

    bool operator==(const MessagesState&) const = default;
};

// Subscribes to the vehicle messages; a repeated request replaces the subscription.
struct MessagesSubscriptionRequested {
    bool operator==(const MessagesSubscriptionRequested&) const = default;
};

struct MessagesCleared {
    bool operator==(const MessagesCleared&) const = default;
};

using MessagesEvent = std::variant<MessagesSubscriptionRequested, MessagesCleared>;

// Keeps the newest 500 messages. A failed subscription leaves the list as it is; stream errors
// are ignored.
class MessagesBloc final : public Bloc<MessagesState, MessagesEvent> {
  public:
    static constexpr std::size_t kMaxMessages = 500;

    explicit MessagesBloc(std::shared_ptr<VehicleMessageRepository> repository);

  private:
    QCoro::Task<void> onSubscriptionRequested(MessagesSubscriptionRequested event,
                                              Emitter<MessagesState> emitter);
    void onCleared(const MessagesCleared& event, Emitter<MessagesState> emitter);

    std::shared_ptr<VehicleMessageRepository> _repository;
};

}  // namespace kestrix
