/*
 * Owns the lifetime of one core instance and of the bridges that share it through one context.
 * create obtains the handle and starts the first bridges, tearing the session down if a start
 * throws; the enable operations start others later. There are two ways down: close runs shutdown,
 * which awaits each bridge and reports errors through a future, while abandon works synchronously
 * and drops them. Both walk closeOrder and destroy the core last.
 */
#include "native/kestrix_session.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QStringList>

#include "core/kestrix_exception.h"

namespace kestrix {

namespace {

// The text form of an error collected while closing.
QString errorText(const std::exception_ptr& error) {
    // An exception_ptr gives no access to its object, so it is thrown again and the handlers pick
    // the text by type.
    try {
        std::rethrow_exception(error);
    } catch (const KestrixException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

// The bridges take _context because the parameter has been moved from, so _context must stay
// declared before them. Bridges are built even for features the library lacks; the checks sit in
// create and the enable operations.
KestrixSession::KestrixSession(std::shared_ptr<const CoreContext> context, AbiVersion version)
    : _context(std::move(context)),
      _version(version),
      _link(std::make_unique<LinkBridge>(_context)),
      _telemetry(std::make_unique<TelemetryBridge>(_context)),
      _flightMode(std::make_unique<FlightModeBridge>(_context)),
      _command(std::make_unique<CommandBridge>(_context)),
      _mission(std::make_unique<MissionBridge>(_context)),
      _adsb(std::make_unique<AdsbBridge>(_context)),
      _param(std::make_unique<ParamBridge>(_context)),
      _vehicleInfo(std::make_unique<VehicleInfoBridge>(_context)),
      _calibration(std::make_unique<CalibrationBridge>(_context)),
      _statusText(std::make_unique<StatusTextBridge>(_context)),
      _rcChannels(std::make_unique<RcChannelsBridge>(_context)),
      _ftp(std::make_unique<FtpBridge>(_context)),
      _controlState(std::make_unique<ControlStateBridge>(_context)),
      _sysHealth(std::make_unique<SysHealthBridge>(_context)),
      _event(std::make_unique<EventBridge>(_context)) {}

std::shared_ptr<KestrixSession> KestrixSession::create(AbiVersion version,
                                                       std::shared_ptr<KestrixCoreBindings> bindings) {
    KestrixConfig config{};
    KestrixHandle* handle = nullptr;

    const std::int32_t initStatus = bindings->kestrixConfigInit(&config);
    if (initStatus != 0) {
        throwForStatus(initStatus, QStringLiteral("kestrix_config_init failed"));
    }
    // Set after kestrixConfigInit, which receives the whole record and could overwrite earlier
    // values.
    config.log_level = 2;
    config.max_vehicles = 32;

    const std::int32_t createStatus = bindings->kestrixCreate(&config, &handle);
    if (createStatus != 0) {
        // No handle exists yet, so the message is read through a temporary context with a null
        // handle.
        throwForStatus(createStatus, CoreContext(bindings, nullptr, version).lastErrorMessage());
    }

    auto context = std::make_shared<const CoreContext>(std::move(bindings), handle, version);
    std::shared_ptr<KestrixSession> session(new KestrixSession(context, version));
    try {
        session->_link->start();
        session->_telemetry->start();
        if (session->supports(AbiFeature::flightModeEvents)) {
            session->_flightMode->start();
        }
        session->_command->start();
    } catch (...) {
        // No callback may reach a bridge of a session that never comes to be.
        session->abandon();
        throw;
    }
    return session;
}

KestrixSession::~KestrixSession() {
    // Once close has begun, shutdown destroys the core, and its self pointer keeps the session
    // alive until then.
    if (!_closeResult) {
        abandon();
    }
}

// Swallows errors because it runs in the destructor, where a throw would end the process, and in
// create's handler, where it would replace the original error. A second call returns at once on
// _destroyed.
void KestrixSession::abandon() {
    if (_destroyed) {
        return;
    }
    for (StreamBridgeBase* bridge : closeOrder()) {
        try {
            bridge->stop();
        } catch (...) {
        }
    }
    // A transfer still running on a worker thread must return before its core goes.
    for (StreamBridgeBase* bridge : closeOrder()) {
        bridge->waitForOutsideCalls();
    }
    // Set before the call, so a failed destroy is not tried again.
    _destroyed = true;
    try {
        _context->bindings().kestrixDestroy(_context->handle());
    } catch (...) {
    }
}

std::vector<StreamBridgeBase*> KestrixSession::closeOrder() const {
    return {_telemetry.get(),   _flightMode.get(), _link.get(),         _command.get(),   _mission.get(),
            _adsb.get(),        _param.get(),      _vehicleInfo.get(),  _calibration.get(), _statusText.get(),
            _rcChannels.get(),  _ftp.get(),        _controlState.get(), _sysHealth.get(), _event.get()};
}

void KestrixSession::enableParameters() {
    _context->require(AbiFeature::parameters);
    _param->start();
    _vehicleInfo->start();
}

void KestrixSession::enableCalibration() {
    _context->require(AbiFeature::calibration);
    _calibration->start();
    _statusText->start();
}

void KestrixSession::enableFileTransfer() {
    _context->require(AbiFeature::fileTransfer);
    _ftp->start();
}

void KestrixSession::enableControlState() {
    _context->require(AbiFeature::controlState);
    _controlState->start();
}

void KestrixSession::enableRcChannels() {
    _context->require(AbiFeature::rcChannels);
    _rcChannels->start();
}

void KestrixSession::enableSysHealth() {
    _context->require(AbiFeature::sysHealth);
    _sysHealth->start();
}

void KestrixSession::enableEvents() {
    _context->require(AbiFeature::events);
    _event->start();
}

// Unlike the enable operations above, this requires no feature before starting.
void KestrixSession::enableMissionDownload() { _mission->start(); }

void KestrixSession::disableControlState() { _controlState->stop(); }

QFuture<void> KestrixSession::close() {
    if (_closeResult) {
        return *_closeResult;
    }
    _closing = true;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Stored before shutdown runs: that coroutine starts at once, and a close called from within
    // it must find this result.
    _closeResult = promise->future();
    // The returned task is dropped; the coroutine runs on and answers through the promise.
    shutdown(shared_from_this(), promise);
    return *_closeResult;
}

QCoro::Task<void> KestrixSession::shutdown(std::shared_ptr<KestrixSession> self,
                                           std::shared_ptr<QPromise<void>> promise) {
    QStringList errors;
    for (StreamBridgeBase* bridge : self->closeOrder()) {
        try {
            co_await bridge->close();
        } catch (...) {
            errors.append(errorText(std::current_exception()));
        }
    }
    try {
        self->_destroyed = true;
        const std::int32_t status = self->_context->bindings().kestrixDestroy(self->_context->handle());
        if (status != 0) {
            throwForStatus(status, QStringLiteral("kestrix_destroy failed"));
        }
        // Looked at after the destroy status, which wins if both failed. Two texts a and b end as
        // "session closed but 2 bridge(s) failed to shut down cleanly: a; b".
        if (!errors.isEmpty()) {
            throw KestrixInternalException(QStringLiteral("session closed but ") + QString::number(errors.size()) +
                                           QStringLiteral(" bridge(s) failed to shut down cleanly: ") +
                                           errors.join(QStringLiteral("; ")));
        }
    } catch (...) {
        promise->setException(std::current_exception());
    }
    // Needed after setException as well, since the future does not count as finished before this.
    promise->finish();
}

}  // namespace kestrix
