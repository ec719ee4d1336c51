/*
 * Starts the endpoint on the I/O thread and takes it down there again, so its links are used and
 * closed on one thread.
 */
#include "core_instance.h"

#include <string>

#include "log.h"

namespace vantrel {

CoreInstance::CoreInstance(CoreSettings settings)
    : _settings(settings),
      _deliveries(_io.context()),
      _events(_callbacks, *this, _deliveries),
      _endpoint(std::make_unique<Endpoint>(_io.context(), _settings, _events,
                                           [level = settings.logLevel](const std::string& text) {
                                               if (level >= 1) {
                                                   logWarning(text);
                                               }
                                           })) {
    onIo([](Endpoint& endpoint) { endpoint.start(); });
}

CoreInstance::~CoreInstance() { shutdown(); }

// The downcast holds only for an instance created as a KestrixHandle, not as a plain CoreInstance.
KestrixHandle* CoreInstance::handle() { return static_cast<KestrixHandle*>(this); }

KestrixHandle* handleOf(CoreInstance& core) { return core.handle(); }

// Transfers end first so that blocked calls can return, and the endpoint outlives those calls. A
// second call finds no endpoint and only stops the thread again.
void CoreInstance::shutdown() {
    if (_endpoint) {
        onIo([](Endpoint& endpoint) { endpoint.closeTransfers(); });
        _blocking.waitUntilNone();
        // Links close on the thread they live on.
        onIo([this](Endpoint&) { _endpoint.reset(); });
    }
    _io.stop();
}

}  // namespace vantrel
