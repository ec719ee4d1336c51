/*
 * Wraps the native data source so that its exceptions leave as Failure values inside a Result. The
 * class methods pass their shared pointers to free coroutines, which await the source and map what
 * it throws. For a refused serial port the mapped failure may be replaced by a more specific one.
 * Status reports take another path: the source stream is wrapped, and errors are converted as they
 * pass to the listener.
 */
#include "link/link_repository_impl.h"

#include <exception>

#include "core/kestrix_exception.h"
#include "core/map_transport_error.h"

namespace kestrix {

namespace {

// A free function with parameters taken by value: the coroutine frame holds its own shared
// pointers and connection, so a suspended connect does not depend on the repository object still
// existing.
QCoro::Task<Result<int>> connectGuarded(std::shared_ptr<MavlinkDataSource> dataSource,
                                        std::shared_ptr<const SerialDeviceCheck> deviceCheck,
                                        LinkConnection connection) {
    // The handlers just record the exception and whether it was the busy one, so the mapping and
    // the serial diagnosis below are written once for both paths.
    std::exception_ptr error;
    bool busy = false;
    try {
        co_return co_await dataSource->connect(connection.kind, connection.address, connection.port,
                                               connection.baudRate);
    } catch (const KestrixBusyException&) {
        error = std::current_exception();
        busy = true;
    } catch (...) {
        error = std::current_exception();
    }
    Failure failure = mapTransportError(error);
    if (connection.kind == LinkKind::serial) {
        // The core's busy status on a serial port means another program holds it; any other
        // refusal is explained by the system when it can be.
        SerialAccessProblem problem = busy ? SerialAccessProblem::busy : SerialAccessProblem::none;
        // Without a device check, or when it finds no problem, `problem` stays none and the mapped
        // failure from above is returned unchanged.
        if (!busy && deviceCheck) problem = deviceCheck->diagnose(connection.address);
        if (problem != SerialAccessProblem::none) failure = serialAccessFailure(problem, connection.address);
    }
    co_return fail(std::move(failure));
}

// Owns its data source pointer for the same reason as connectGuarded. Unlike there, the link's
// kind is unknown here, so a failure gets the general mapping alone.
QCoro::Task<Result<void>> disconnectGuarded(std::shared_ptr<MavlinkDataSource> dataSource, int linkId) {
    try {
        co_await dataSource->disconnect(linkId);
        co_return Result<void>{};
    } catch (...) {
        co_return fail(mapTransportError(std::current_exception()));
    }
}

// The source stream with every error event replaced by its Failure.
class FailureErrorSource final : public Stream<LinkStatus>::Source {
  public:
    explicit FailureErrorSource(Stream<LinkStatus> source) : _source(std::move(source)) {}

    Subscription listen(StreamHandlers<LinkStatus> handlers) override {
        // Taken out first because the replacement handler needs its own copy; the data and done
        // handlers are moved on unchanged.
        auto onError = std::move(handlers.onError);
        return _source.listen(StreamHandlers<LinkStatus>{std::move(handlers.onData),
                                                         [onError](std::exception_ptr error) {
                                                             // The error channel carries exception pointers, so
                                                             // the Failure is wrapped in one again.
                                                             auto mapped = std::make_exception_ptr(
                                                                 mapTransportError(error));
                                                             if (onError) {
                                                                 onError(mapped);
                                                             } else {
                                                                 // A listener without an error handler still has its
                                                                 // error reported, already mapped, instead of
                                                                 // dropped.
                                                                 reportUnhandledStreamError(mapped);
                                                             }
                                                         },
                                                         std::move(handlers.onDone)});
    }
    bool isBroadcast() const override { return _source.isBroadcast(); }

  private:
    Stream<LinkStatus> _source;
};

}  // namespace

LinkRepositoryImpl::LinkRepositoryImpl(std::shared_ptr<MavlinkDataSource> dataSource,
                                       std::shared_ptr<const SerialDeviceCheck> deviceCheck)
    : _dataSource(std::move(dataSource)), _deviceCheck(std::move(deviceCheck)) {}

QCoro::Task<Result<int>> LinkRepositoryImpl::connect(LinkConnection connection) {
    return connectGuarded(_dataSource, _deviceCheck, std::move(connection));
}

QCoro::Task<Result<void>> LinkRepositoryImpl::disconnect(int linkId) {
    return disconnectGuarded(_dataSource, linkId);
}

Result<Stream<LinkStatus>> LinkRepositoryImpl::watchLinkStatus() {
    // Catches just what is thrown while the stream is obtained; errors that arrive later go
    // through FailureErrorSource.
    try {
        return Stream<LinkStatus>(std::make_shared<FailureErrorSource>(_dataSource->linkStatusStream()));
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

}  // namespace kestrix
