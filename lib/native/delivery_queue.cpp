#include "native/delivery_queue.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>
#include <QSocketNotifier>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>

#include "core/stream.h"
#include "native/native_receiver.h"

namespace kestrix {

namespace {

// Most items run per turn of the event loop.
constexpr int kBatch = 64;

// The core's threads wake the event loop through an eventfd watched by a socket notifier:
// nothing but the counter of the eventfd crosses threads, the work itself goes through the
// locked queue.
struct DeliveryQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> items;
    bool wakePending = false;
    int wakeFd = -1;
    QSocketNotifier* notifier = nullptr;
};

DeliveryQueue& deliveries() {
    static DeliveryQueue queue;
    return queue;
}

void wake(DeliveryQueue& queue) {
    const std::uint64_t one = 1;
    while (::write(queue.wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void runDeliveries() {
    DeliveryQueue& queue = deliveries();
    std::uint64_t count = 0;
    while (::read(queue.wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    for (int i = 0; i < kBatch; ++i) {
        std::function<void()> work;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.items.empty()) {
                queue.wakePending = false;
                return;
            }
            work = std::move(queue.items.front());
            queue.items.pop_front();
        }
        try {
            work();
        } catch (...) {
            reportUnhandledStreamError(std::current_exception());
        }
    }
    wake(queue);  // more is waiting; the loop's other events go first
}

}  // namespace

void initDeliveries() {
    DeliveryQueue& queue = deliveries();
    std::lock_guard lock(queue.mutex);
    if (queue.notifier != nullptr) {
        return;
    }
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || app->thread() != QThread::currentThread()) {
        qCCritical(lcNativeBridge) << "core deliveries set up outside the application's event loop thread";
    }
    queue.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (queue.wakeFd < 0) {
        qFatal("native bridge: no eventfd for core deliveries");
    }
    // Lives for the process, in the event loop's thread.
    queue.notifier = new QSocketNotifier(queue.wakeFd, QSocketNotifier::Read);
    QObject::connect(queue.notifier, &QSocketNotifier::activated, queue.notifier, [] { runDeliveries(); });
}

void postDelivery(std::function<void()> work) {
    DeliveryQueue& queue = deliveries();
    bool wakeNow = false;
    {
        std::lock_guard lock(queue.mutex);
        if (queue.notifier == nullptr) {
            qCCritical(lcNativeBridge) << "a core delivery arrived before the event loop side was set up";
        }
        queue.items.push_back(std::move(work));
        wakeNow = !queue.wakePending && queue.wakeFd >= 0;
        queue.wakePending = queue.wakePending || wakeNow;
    }
    if (wakeNow) {
        wake(queue);
    }
}

}  // namespace kestrix
