/*
 * Routes the core's C callbacks to the receiver attached for the same handle and callback kind.
 * attach enters the receiver in one process-wide table; findReceiver looks it up under the table's
 * mutex and returns a shared_ptr, so a receiver closed meanwhile lives on until the callback has
 * posted to it. The handler itself runs later, from the delivery queue.
 */
#include "native/native_receiver.h"

#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "native/delivery_queue.h"

namespace kestrix {

Q_LOGGING_CATEGORY(lcNativeBridge, "native.bridge")

namespace {

struct ReceiverTable {
    std::mutex mutex;
    std::map<std::pair<KestrixHandle*, CallbackId>, std::shared_ptr<NativeReceiverBase>> entries;
};

ReceiverTable& table() {
    static ReceiverTable instance;
    return instance;
}

}  // namespace

NativeReceiverBase::NativeReceiverBase() { initDeliveries(); }

std::shared_ptr<NativeReceiverBase> NativeReceiverBase::self() { return _weakSelf.lock(); }

void NativeReceiverBase::attach(KestrixHandle* handle, CallbackId id) {
    // Must come before the lock below: close() takes the same non-recursive mutex and would
    // deadlock.
    close();
    auto& t = table();
    std::lock_guard lock(t.mutex);
    _handle = handle;
    _id = id;
    _attached = true;
    // Replaces any receiver already attached under this key; the replaced one still counts itself
    // as attached until its own close().
    t.entries[{handle, id}] = self();
}

void NativeReceiverBase::close() {
    if (!_attached) {
        return;
    }
    _attached = false;
    std::shared_ptr<NativeReceiverBase> removed;  // released outside the lock
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.entries.find({_handle, _id});
    // A newer receiver may have taken over the key, and closing the old one must not remove it.
    if (it != t.entries.end() && it->second.get() == this) {
        removed = std::move(it->second);
        t.entries.erase(it);
    }
}

void NativeReceiverBase::queue(std::function<void()> work) { postDelivery(std::move(work)); }

std::shared_ptr<NativeReceiverBase> findReceiver(KestrixHandle* handle, CallbackId id) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.entries.find({handle, id});
    return it == t.entries.end() ? nullptr : it->second;
}

void missionDownloadCallback(KestrixHandle* handle, std::uint64_t requestId, KestrixVehicleId vehicle,
                             std::int32_t status, KestrixMissionItem* items, std::uint32_t count, void*) {
    if (auto receiver = findReceiver(handle, CallbackId::missionDownload)) {
        // The cast holds because MissionBridge attaches a MissionDownloadReceiver under this id.
        static_cast<MissionDownloadReceiver*>(receiver.get())->post(requestId, vehicle, status, items, count);
    } else {
        qCWarning(lcNativeBridge) << "the core called a removed callback; its items are left unreleased";
    }
}

}  // namespace kestrix
