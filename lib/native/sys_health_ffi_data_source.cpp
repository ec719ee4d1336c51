/*
 * Enables health reports on the session at construction, then hands out the bridge's events as
 * models, one per report.
 */
#include "native/sys_health_ffi_data_source.h"

namespace kestrix {

SysHealthFfiDataSource::SysHealthFfiDataSource(std::shared_ptr<KestrixSession> session)
    : _session(std::move(session)) {
    _session->enableSysHealth();
}

Stream<SysHealthModel> SysHealthFfiDataSource::updates() {
    return _session->sysHealthBridge().events().map(&SysHealthModel::fromNative);
}

}  // namespace kestrix
