#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "core/cubit.h"
#include "core/type_name.h"

namespace kestrix {

// How a handler treats events of its type that arrive while it runs.
enum class EventConcurrency {
    concurrent,   // each event starts its handler at once
    sequential,   // events wait and run one after another
    droppable,    // events arriving while one runs are ignored
    restartable,  // a new event supersedes the running one, whose emitter is closed at once
};

namespace detail {

QCoro::Task<void> readyTask();
void reportHandlerError(const std::exception_ptr& error);

template <typename E, typename Variant>
struct VariantIndex;
template <typename E, typename... Ts>
struct VariantIndex<E, std::variant<Ts...>> {
    static constexpr std::size_t find() {
        constexpr bool matches[] = {std::is_same_v<E, Ts>...};
        for (std::size_t i = 0; i < sizeof...(Ts); ++i) {
            if (matches[i]) return i;
        }
        return sizeof...(Ts);
    }
    static constexpr std::size_t value = find();
    static_assert(value < sizeof...(Ts), "the event type is not an alternative of the event variant");
};

template <typename Result>
QCoro::Task<void> asTask(Result&& result) {
    return std::forward<Result>(result);
}

template <typename State, typename Event>
class BlocRuntime : public std::enable_shared_from_this<BlocRuntime<State, Event>> {
  public:
    using Handler = std::function<QCoro::Task<void>(const Event&, Emitter<State>)>;
    struct Slot {
        Handler handler;
        EventConcurrency concurrency = EventConcurrency::concurrent;
        int running = 0;
        std::deque<Event> waiting;                // sequential
        std::shared_ptr<EmitterControl> current;  // restartable
    };

    explicit BlocRuntime(std::shared_ptr<StateCore<State>> core) : core(std::move(core)) {}

    void add(Event event) {
        if (core->isClosed()) return;
        if (!handlerSlots[event.index()]) {
            throw std::logic_error("no handler registered for event alternative " +
                                   std::to_string(event.index()));
        }
        inbox.push_back(std::move(event));
        if (dispatchScheduled) return;
        dispatchScheduled = true;
        postToEventLoop([weak = this->weak_from_this()] {
            if (auto self = weak.lock()) self->dispatchInbox();
        });
    }

    void close() {
        core->close();
        inbox.clear();
        for (auto& slot : handlerSlots) {
            if (slot) slot->waiting.clear();
        }
    }

    std::shared_ptr<StateCore<State>> core;
    std::array<std::shared_ptr<Slot>, std::variant_size_v<Event>> handlerSlots;

  private:
    void dispatchInbox() {
        dispatchScheduled = false;
        while (!inbox.empty() && !core->isClosed()) {
            Event event = std::move(inbox.front());
            inbox.pop_front();
            dispatch(std::move(event));
        }
    }

    void dispatch(Event event) {
        std::shared_ptr<Slot> slot = handlerSlots[event.index()];
        switch (slot->concurrency) {
            case EventConcurrency::concurrent:
                break;
            case EventConcurrency::droppable:
                if (slot->running > 0) return;
                break;
            case EventConcurrency::restartable:
                if (slot->current) slot->current->close();
                break;
            case EventConcurrency::sequential:
                if (slot->running > 0) {
                    slot->waiting.push_back(std::move(event));
                    return;
                }
                break;
        }
        run(slot, std::move(event));
    }

    void run(const std::shared_ptr<Slot>& slot, Event event) {
        auto control = core->newEmitter();
        if (slot->concurrency == EventConcurrency::restartable) slot->current = control;
        ++slot->running;
        QCoro::Task<void> task;
        try {
            task = slot->handler(event, Emitter<State>(core, control));
        } catch (...) {
            reportHandlerError(std::current_exception());
            finished(slot, control);
            return;
        }
        drive(this->shared_from_this(), slot, control, std::move(task));
    }

    // Waits for one handler run; the returned task is dropped and finishes on its own.
    static QCoro::Task<void> drive(std::shared_ptr<BlocRuntime> self, std::shared_ptr<Slot> slot,
                                   std::shared_ptr<EmitterControl> control, QCoro::Task<void> task) {
        try {
            co_await std::move(task);
        } catch (...) {
            reportHandlerError(std::current_exception());
        }
        self->finished(slot, control);
    }

    void finished(const std::shared_ptr<Slot>& slot, const std::shared_ptr<EmitterControl>& control) {
        control->close();
        --slot->running;
        if (slot->current == control) slot->current.reset();
        if (!core->isClosed() && slot->concurrency == EventConcurrency::sequential && slot->running == 0 &&
            !slot->waiting.empty()) {
            Event next = std::move(slot->waiting.front());
            slot->waiting.pop_front();
            run(slot, std::move(next));
        }
    }

    std::deque<Event> inbox;
    bool dispatchScheduled = false;
};

}  // namespace detail

// A state holder driven by events. Events are plain structs, alternatives of `Event` (a
// std::variant); each type gets one handler with its concurrency. add() queues the event and
// its handler starts on a later turn of the event loop, in the order events were added.
//
//   struct Load { int id; };
//   struct Clear {};
//   using ItemsEvent = std::variant<Load, Clear>;
//   class ItemsBloc : public Bloc<ItemsState, ItemsEvent> {
//   public:
//       explicit ItemsBloc(std::shared_ptr<ItemsRepository> repo) : Bloc(ItemsState{}),
//       _repo(std::move(repo)) {
//           on<Load>(&ItemsBloc::onLoad, EventConcurrency::restartable);
//           on<Clear>(&ItemsBloc::onClear);
//       }
//   private:
//       QCoro::Task<void> onLoad(Load event, Emitter<ItemsState> emitter) {
//           emitter(state().loading());
//           auto items = co_await _repo->load(event.id);
//           if (emitter.isDone()) co_return;  // superseded, closed or destroyed meanwhile
//           emitter(state().withItems(items));
//       }
//       void onClear(const Clear&, Emitter<ItemsState> emitter) { emitter(ItemsState{}); }
//   };
//
// Handlers are member functions (or callables) taking the event and the emitter by value and
// returning QCoro::Task<void> or void. Exceptions that escape a handler are logged.
//
// GCC 12 destroys a lambda or a brace-initialised aggregate that is a temporary of a co_await
// expression twice. Name it first:
//     auto onStatus = [emitter](const Status& s) { ... };
//     co_await emitter.onEach<Status>(statuses, onStatus);
template <typename State, typename Event>
class Bloc : public Cubit<State> {
  public:
    explicit Bloc(State initial)
        : Cubit<State>(std::move(initial)),
          _runtime(std::make_shared<detail::BlocRuntime<State, Event>>(this->core())) {}
    ~Bloc() override { _runtime->close(); }

    // Ignored after close. An event type without a handler is a programming error.
    void add(Event event) { _runtime->add(std::move(event)); }

    // Ends the state stream, closes every running handler's emitter and drops waiting events.
    void close() override { _runtime->close(); }

  protected:
    template <typename E, typename Derived, typename R, typename Arg>
    void on(R (Derived::*handler)(Arg, Emitter<State>),
            EventConcurrency concurrency = EventConcurrency::concurrent) {
        auto* self = static_cast<Derived*>(this);
        install<E>(
            [self, handler](const Event& event, Emitter<State> emitter) -> QCoro::Task<void> {
                if constexpr (std::is_void_v<R>) {
                    (self->*handler)(std::get<E>(event), std::move(emitter));
                    return detail::readyTask();
                } else {
                    return (self->*handler)(std::get<E>(event), std::move(emitter));
                }
            },
            concurrency);
    }

    template <typename E, typename F>
    requires std::is_invocable_v<F&, const E&, Emitter<State>>
    void on(F handler, EventConcurrency concurrency = EventConcurrency::concurrent) {
        install<E>(
            [handler = std::move(handler)](const Event& event,
                                           Emitter<State> emitter) mutable -> QCoro::Task<void> {
                using R = std::invoke_result_t<F&, const E&, Emitter<State>>;
                if constexpr (std::is_void_v<R>) {
                    handler(std::get<E>(event), std::move(emitter));
                    return detail::readyTask();
                } else {
                    return handler(std::get<E>(event), std::move(emitter));
                }
            },
            concurrency);
    }

  private:
    template <typename E>
    void install(typename detail::BlocRuntime<State, Event>::Handler handler, EventConcurrency concurrency) {
        constexpr std::size_t index = detail::VariantIndex<E, Event>::value;
        auto& slot = _runtime->handlerSlots[index];
        if (slot)
            throw std::logic_error(
                ("a handler is already registered for " + typeName(typeid(E))).toStdString());
        slot = std::make_shared<typename detail::BlocRuntime<State, Event>::Slot>();
        slot->handler = std::move(handler);
        slot->concurrency = concurrency;
    }

    std::shared_ptr<detail::BlocRuntime<State, Event>> _runtime;
};

}  // namespace kestrix
