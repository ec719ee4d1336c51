#pragma once

#include <QPointer>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "native/core_context.h"
#include "native/native_receiver.h"
#include "native/stream_bridge.h"

namespace kestrix {

// One record callback of a bridge: its receiver and the set-callback function that installs
// and removes it.
template <CallbackId Id, typename Record>
class RecordCallbackLine {
public:
    using Callback = void (*)(KestrixHandle*, Record*, void*);
    using SetCallback = std::int32_t (KestrixCoreBindings::*)(KestrixHandle*, Callback, void*);

    explicit RecordCallbackLine(SetCallback setCallback) : _setCallback(setCallback) {}

    // Makes the receiver whose deliveries run `onRecord(generation, record)` on the bridge, on
    // the event loop; a delivery that outlives the bridge only releases its record.
    template <typename Bridge>
    void open(Bridge* bridge, int generation, void (Bridge::*onRecord)(int, Record*)) {
        const auto& context = bridge->sharedContext();
        _receiver = NativeReceiver<Record*>::create(
            [bridge = QPointer<Bridge>(bridge), context, generation, onRecord](Record* record) {
                if (bridge) {
                    (bridge->*onRecord)(generation, record);
                } else if (record != nullptr) {
                    releaseRecordWith(*context, record);
                }
            });
        _receiver->attach(context->handle(), Id);
    }

    // Installs the callback; a non-zero status throws with the core's text.
    void install(const CoreContext& context) {
        context.check((context.bindings().*_setCallback)(context.handle(), &recordCallback<Id, Record>, nullptr));
    }

    // Removes the callback (its status does not matter) and hands the receiver to the bridge's
    // delayed release. A set-callback function that cannot be called throws and keeps the
    // receiver, as the callback may still be installed.
    void remove(const CoreContext& context, const std::function<void(std::shared_ptr<NativeReceiverBase>)>& release) {
        (context.bindings().*_setCallback)(context.handle(), nullptr, nullptr);
        release(std::move(_receiver));
        _receiver.reset();
    }

    // After a failed installation of a single-callback bridge.
    void closeNow() {
        if (_receiver) {
            _receiver->close();
        }
        _receiver.reset();
    }

private:
    SetCallback _setCallback;
    std::shared_ptr<NativeReceiver<Record*>> _receiver;
};

}  // namespace kestrix
