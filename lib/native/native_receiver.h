#pragma once

#include <QLoggingCategory>
#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>

#include "kestrix_core.h"

namespace kestrix {

Q_DECLARE_LOGGING_CATEGORY(lcNativeBridge)

// Every callback kind of the core, one receiver each per core instance.
enum class CallbackId {
    link,
    telemetry,
    flightMode,
    commandAck,
    missionDownload,
    adsb,
    paramValue,
    paramList,
    paramWrite,
    vehicleInfo,
    calibration,
    statusText,
    rcChannels,
    ftp,
    componentMetadata,
    controlState,
    sysHealth,
    event,
};

// The event-loop end of one installed callback. The core calls a fixed C function for each
// callback kind (the user pointer stays null); that function finds the receiver attached for
// the core instance and kind, copies the arguments and queues the receiver's handler on the
// event loop (postDelivery). Queued work keeps the receiver alive until it has run.
class NativeReceiverBase {
public:
    NativeReceiverBase();
    virtual ~NativeReceiverBase() = default;
    NativeReceiverBase(const NativeReceiverBase&) = delete;
    NativeReceiverBase& operator=(const NativeReceiverBase&) = delete;

    // Routes the core's calls for (handle, id) here from now on.
    void attach(KestrixHandle* handle, CallbackId id);
    // Stops routing; calls already queued still run. Idempotent.
    void close();

    // Runs `work` on the event loop after everything queued before. Any thread.
    void queue(std::function<void()> work);

protected:
    std::shared_ptr<NativeReceiverBase> self();

private:
    friend std::shared_ptr<NativeReceiverBase> findReceiver(KestrixHandle* handle, CallbackId id);

    std::weak_ptr<NativeReceiverBase> _weakSelf;
    KestrixHandle* _handle = nullptr;
    CallbackId _id = CallbackId::link;
    bool _attached = false;

    template <typename... Args>
    friend class NativeReceiver;
};

// The receiver attached for (handle, id), if any. Any thread.
std::shared_ptr<NativeReceiverBase> findReceiver(KestrixHandle* handle, CallbackId id);

template <typename... Args>
class NativeReceiver final : public NativeReceiverBase {
public:
    using Handler = std::function<void(Args...)>;

    static std::shared_ptr<NativeReceiver> create(Handler handler) {
        std::shared_ptr<NativeReceiver> receiver(new NativeReceiver(std::move(handler)));
        receiver->_weakSelf = receiver;
        return receiver;
    }

    // Any thread: copies the arguments and queues the handler's call.
    void post(Args... args) {
        queue([receiver = std::static_pointer_cast<NativeReceiver>(self()), copied = std::make_tuple(args...)] {
            std::apply(receiver->_handler, copied);
        });
    }

private:
    explicit NativeReceiver(Handler handler) : _handler(std::move(handler)) {}
    Handler _handler;
};

// The C functions the core is given. The record's callback of kind `Id`:
template <CallbackId Id, typename Record>
void recordCallback(KestrixHandle* handle, Record* record, void* /*user*/) {
    if (auto receiver = findReceiver(handle, Id)) {
        static_cast<NativeReceiver<Record*>*>(receiver.get())->post(record);
    } else {
        qCWarning(lcNativeBridge) << "the core called a removed callback; its record is left unreleased";
    }
}

using MissionDownloadReceiver =
    NativeReceiver<std::uint64_t, KestrixVehicleId, std::int32_t, KestrixMissionItem*, std::uint32_t>;

void missionDownloadCallback(KestrixHandle* handle, std::uint64_t requestId, KestrixVehicleId vehicle,
                             std::int32_t status, KestrixMissionItem* items, std::uint32_t count, void* user);

}  // namespace kestrix
