#include "maps/basemap_repository_impl.h"

#include <qcoro/qcorofuture.h>

#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace kestrix {

namespace {

template <typename T>
QCoro::Task<T> awaited(QFuture<T> future) {
    co_return co_await future;
}

}  // namespace

BasemapRepositoryImpl::BasemapRepositoryImpl(std::shared_ptr<const BasemapLocalDataSource> local)
    : _local(std::move(local)) {
    _worker.setMaxThreadCount(1);
}

BasemapRepositoryImpl::~BasemapRepositoryImpl() { _worker.waitForDone(); }

Failure BasemapRepositoryImpl::streetMapUnavailable() {
    return Failure::unsupported(QStringLiteral("The offline street map is not available in this build"));
}

QCoro::Task<std::optional<BasemapKind>> BasemapRepositoryImpl::selected() {
    return awaited(QtConcurrent::run(&_worker, [local = _local]() -> std::optional<BasemapKind> {
        try {
            const std::optional<QString> name = local->readSelected();
            return name ? basemapKindNamed(*name) : std::nullopt;
        } catch (...) {
            return std::nullopt;
        }
    }));
}

QCoro::Task<Result<void>> BasemapRepositoryImpl::select(BasemapKind kind) {
    return awaited(
        QtConcurrent::run(&_worker, [local = _local, name = basemapKindName(kind)]() -> Result<void> {
            try {
                local->writeSelected(name);
                return {};
            } catch (const std::exception& error) {
                return fail(Failure::unknownNative(QStringLiteral("儲存底圖選擇失敗：") +
                                                   QString::fromUtf8(error.what())));
            } catch (...) {
                return fail(Failure::unknownNative(QStringLiteral("儲存底圖選擇失敗：unknown error")));
            }
        }));
}

QCoro::Task<Result<OpenedStreetMap>> BasemapRepositoryImpl::openStreetMap() {
    co_return fail(streetMapUnavailable());
}

Stream<MapPackDownloadProgress> BasemapRepositoryImpl::downloadStreetMap() {
    // A single-listener stream keeps the item until its listener arrives.
    StreamController<MapPackDownloadProgress> controller;
    controller.add(MapPackDownloadFailed{streetMapUnavailable()});
    controller.close();
    return controller.stream();
}

}  // namespace kestrix
