/*
 * Enables the needed session feature once, on construction, then maps each bridge event to exactly
 * one model.
 */
#include "native/status_text_ffi_data_source.h"

namespace kestrix {

StatusTextFfiDataSource::StatusTextFfiDataSource(std::shared_ptr<KestrixSession> session)
    : _session(std::move(session)) {
    _session->enableCalibration();
}

Stream<StatusTextModel> StatusTextFfiDataSource::texts() {
    return _session->statusTextBridge().events().map(&StatusTextModel::fromNative);
}

}  // namespace kestrix
