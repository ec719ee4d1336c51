#pragma once

#include <cstdint>

#include "callbacks.h"
#include "core_settings.h"
#include "io_thread.h"
#include "kestrix_core.h"
#include "last_error.h"

namespace vantrel {

// One core instance: what a KestrixHandle points to. Owns the I/O thread, the installed
// callbacks and the last-error texts. Protocol engines and links hang off it as they come.
class CoreInstance {
public:
    explicit CoreInstance(CoreSettings settings);
    virtual ~CoreInstance();
    CoreInstance(const CoreInstance&) = delete;
    CoreInstance& operator=(const CoreInstance&) = delete;

    const CoreSettings& settings() const { return _settings; }
    Callbacks& callbacks() { return _callbacks; }
    LastError& lastError() { return _lastError; }
    IoThread& io() { return _io; }

    // The handle the application knows this instance by (callbacks pass it back).
    KestrixHandle* handle();

    // Throws CoreError unless `vehicle` names a vehicle the core currently talks to: status 1
    // for a null pointer, `unknownStatus` for a vehicle it does not know.
    void requireVehicle(const KestrixVehicleId* vehicle, std::int32_t unknownStatus = KESTRIX_ERR_NOT_CONNECTED) const;

    // Closes everything and joins the I/O thread: no callback runs after this returns.
    void shutdown();

private:
    CoreSettings _settings;
    Callbacks _callbacks;
    LastError _lastError;
    IoThread _io;
};

}  // namespace vantrel

// The opaque handle of the C interface is the core instance itself.
struct KestrixHandle final : vantrel::CoreInstance {
    using vantrel::CoreInstance::CoreInstance;
};
