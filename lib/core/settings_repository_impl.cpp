/*
 * Turns the blocking settings reads and writes into awaitable results. Each method queues a job on
 * the one-thread pool, where guarded runs the data source call and folds any exception into a
 * failed Result, and awaited hands that Result back to the caller.
 */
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
        // A void call has no value to wrap, so success is a default Result here; otherwise the
        // returned value becomes the Result.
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

// The worker's result, awaited on the event loop. The work is handed to the worker before the
// coroutine starts, so no lambda lives inside a coroutine frame.
template <typename T>
QCoro::Task<T> awaited(QFuture<T> future) {
    co_return co_await future;
}

}  // namespace

SettingsRepositoryImpl::SettingsRepositoryImpl(std::shared_ptr<const SettingsLocalDataSource> dataSource)
    : _dataSource(std::move(dataSource)) {
    // A single thread turns the pool into a queue: two jobs can't overlap on the file.
    _worker.setMaxThreadCount(1);
}

// Blocks until queued and running jobs have ended, so a save requested just before destruction is
// still carried out.
SettingsRepositoryImpl::~SettingsRepositoryImpl() { _worker.waitForDone(); }

QCoro::Task<Result<ConnectionSettings>> SettingsRepositoryImpl::getConnectionSettings() {
    // The job holds its own share of the data source and doesn't capture this.
    return awaited(QtConcurrent::run(&_worker, [source = _dataSource] {
        return guarded<ConnectionSettings>("讀取連線設定失敗：", [&] { return source->readConnectionSettings(); });
    }));
}

QCoro::Task<Result<void>> SettingsRepositoryImpl::saveConnectionSettings(ConnectionSettings settings) {
    // The settings move into the job, so the caller's object may change or die before the write
    // runs.
    return awaited(QtConcurrent::run(&_worker, [source = _dataSource, settings = std::move(settings)] {
        return guarded<void>("儲存連線設定失敗：", [&] { source->writeConnectionSettings(settings); });
    }));
}

QCoro::Task<Result<VideoSettings>> SettingsRepositoryImpl::getVideoSettings() {
    return awaited(QtConcurrent::run(&_worker, [source = _dataSource] {
        return guarded<VideoSettings>("讀取即時影像設定失敗：", [&] { return source->readVideoSettings(); });
    }));
}

QCoro::Task<Result<void>> SettingsRepositoryImpl::saveVideoSettings(VideoSettings settings) {
    return awaited(QtConcurrent::run(&_worker, [source = _dataSource, settings = std::move(settings)] {
        return guarded<void>("儲存即時影像設定失敗：", [&] { source->writeVideoSettings(settings); });
    }));
}

}  // namespace kestrix
