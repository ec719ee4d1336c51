/*
 * Turns repository messages into states of a capped list, newest first. Each arrival builds a new
 * state from the current one, so a clear in between is respected and the next message starts a
 * fresh list.
 */
#include "telemetry/messages_bloc.h"

namespace kestrix {

MessagesBloc::MessagesBloc(std::shared_ptr<VehicleMessageRepository> repository)
    : Bloc(MessagesState{}), _repository(std::move(repository)) {
    // Restartable, so a repeated request ends the running handler instead of adding each message
    // twice.
    on<MessagesSubscriptionRequested>(&MessagesBloc::onSubscriptionRequested, EventConcurrency::restartable);
    on<MessagesCleared>(&MessagesBloc::onCleared);
}

QCoro::Task<void> MessagesBloc::onSubscriptionRequested(MessagesSubscriptionRequested,
                                                        Emitter<MessagesState> emitter) {
    Result<Stream<VehicleMessage>> messages = _repository->watch();
    if (!messages) co_return;
    auto onMessage = [emitter](const VehicleMessage& message) {
        const std::vector<VehicleMessage>& current = emitter.state().messages;
        MessagesState next;
        next.messages.reserve(std::min(current.size() + 1, kMaxMessages));
        next.messages.push_back(message);
        // Leaves room for the new message: of 500 held, 499 stay and the oldest drops out.
        const std::size_t kept = std::min(current.size(), kMaxMessages - 1);
        next.messages.insert(next.messages.end(), current.begin(),
                             current.begin() + static_cast<std::ptrdiff_t>(kept));
        emitter(std::move(next));
    };
    auto ignoreError = [](std::exception_ptr) {};
    // Keeps the handler alive while the stream runs.
    co_await emitter.onEach(std::move(*messages), onMessage, ignoreError);
}

void MessagesBloc::onCleared(const MessagesCleared&, Emitter<MessagesState> emitter) {
    emitter(MessagesState{});
}

}  // namespace kestrix
