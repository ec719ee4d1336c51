/*
 * Reads the bundled style from the Qt resources on a pool thread and gives each caller the same
 * parsed object. The first call starts the job and later ones await its future. Errors travel as
 * text inside the result and become exceptions again in the awaiting coroutine.
 */
#include "maps/street_style.h"

#include <qcoro/qcorofuture.h>

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <mutex>

namespace kestrix {

namespace {

struct LoadedStyle {
    std::shared_ptr<const StreetStyle> style;
    std::string error;
};

}  // namespace

QCoro::Task<std::shared_ptr<const StreetStyle>> loadOsmStreetTheme() {
    // One load per process; its outcome, failure included, is shared.
    static std::once_flag once;
    static QFuture<LoadedStyle> pending;
    std::call_once(once, [] {
        pending = QtConcurrent::run([]() -> LoadedStyle {
            QFile file(QStringLiteral(":/") + QString::fromLatin1(kStreetStyleAsset));
            if (!file.open(QIODevice::ReadOnly)) return {nullptr, "cannot read " + std::string(kStreetStyleAsset)};
            try {
                return {parseOsmStreetTheme(file.readAll()), {}};
            } catch (const std::exception& error) {
                return {nullptr, error.what()};
            }
        });
    });
    // Copies of a QFuture share one state, so awaiting this one leaves the result for later
    // callers.
    QFuture<LoadedStyle> future = pending;
    const LoadedStyle loaded = co_await future;
    if (!loaded.style) throw StreetStyleError(loaded.error);
    co_return loaded.style;
}

}  // namespace kestrix
