#include "core/settings_repository_impl.h"

#include <qcoro/qcorofuture.h>

#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace kestrix {

namespace {

// Runs one data-source call and turns anything it throws into the operation's failure.
template <typename T, typename Call>
Result<T> guarded(const char* prefix, Call call) {
    try {
        if constexpr (std::is_void_v<T>) {
            call();
            return {};
        } else {
            return call();
        }
    } catch (const std::exception& error) {
        return fail(Failure::unknownNative(QString::fromUtf8(prefix) + QString::fromUtf8(error.what())));
    } catch (...) {
        return fail(Failure::unknownNative(QString::fromUtf8(prefix) + QStringLiteral("unknown error")));
    }
}

}  // namespace

SettingsRepositoryImpl::SettingsRepositoryImpl(std::shared_ptr<const SettingsLocalDataSource> dataSource)
    : _dataSource(std::move(dataSource)) {
    _worker.setMaxThreadCount(1);
}

SettingsRepositoryImpl::~SettingsRepositoryImpl() { _worker.waitForDone(); }

QCoro::Task<Result<ConnectionSettings>> SettingsRepositoryImpl::getConnectionSettings() {
    auto source = _dataSource;
    co_return co_await QtConcurrent::run(&_worker, [source] {
        return guarded<ConnectionSettings>("讀取連線設定失敗：", [&] { return source->readConnectionSettings(); });
    });
}

QCoro::Task<Result<void>> SettingsRepositoryImpl::saveConnectionSettings(ConnectionSettings settings) {
    auto source = _dataSource;
    co_return co_await QtConcurrent::run(&_worker, [source, settings] {
        return guarded<void>("儲存連線設定失敗：", [&] { source->writeConnectionSettings(settings); });
    });
}

QCoro::Task<Result<VideoSettings>> SettingsRepositoryImpl::getVideoSettings() {
    auto source = _dataSource;
    co_return co_await QtConcurrent::run(&_worker, [source] {
        return guarded<VideoSettings>("讀取即時影像設定失敗：", [&] { return source->readVideoSettings(); });
    });
}

QCoro::Task<Result<void>> SettingsRepositoryImpl::saveVideoSettings(VideoSettings settings) {
    auto source = _dataSource;
    co_return co_await QtConcurrent::run(&_worker, [source, settings] {
        return guarded<void>("儲存即時影像設定失敗：", [&] { source->writeVideoSettings(settings); });
    });
}

}  // namespace kestrix
