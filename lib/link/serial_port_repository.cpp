/*
 * Turns whatever a serial port listing throws into a failed Result, so callers handle a value.
 */
#include "link/serial_port_repository.h"

#include <exception>

namespace kestrix {

namespace {

Failure listingFailure(const QString& text) {
    return Failure::unknownNative(QStringLiteral("掃描序列埠失敗：") + text);
}

// The coroutine holds its own shared_ptr, so the data source outlives the await even if the
// repository is destroyed.
QCoro::Task<Result<QStringList>> listGuarded(std::shared_ptr<const SerialPortDataSource> dataSource) {
    try {
        co_return co_await dataSource->listPorts();
    } catch (const std::exception& error) {
        co_return fail(listingFailure(QString::fromUtf8(error.what())));
    } catch (...) {
        co_return fail(listingFailure(QStringLiteral("unknown error")));
    }
}

}  // namespace

QCoro::Task<Result<QStringList>> SerialPortRepositoryImpl::listSerialPorts() {
    return listGuarded(_dataSource);
}

}  // namespace kestrix
