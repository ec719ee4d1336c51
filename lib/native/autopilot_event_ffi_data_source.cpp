/*
 * The constructor enables events before the object can be used, so events() only has to convert
 * what the session's event bridge delivers.
 */
#include "native/autopilot_event_ffi_data_source.h"

namespace kestrix {

AutopilotEventFfiDataSource::AutopilotEventFfiDataSource(std::shared_ptr<KestrixSession> session)
    : _session(std::move(session)) {
    _session->enableEvents();
}

Stream<AutopilotEventModel> AutopilotEventFfiDataSource::events() {
    return _session->eventBridge().events().map(&AutopilotEventModel::fromNative);
}

}  // namespace kestrix
