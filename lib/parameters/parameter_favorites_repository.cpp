/*
 * Keeps the favourite parameter names of each autopilot kind as JSON text inside the preferences
 * store. The data source does the blocking work: a set is sorted and serialised on the way in,
 * parsed and checked on the way out. The repository runs those calls on a worker, awaits the
 * outcome, and turns a missing value into a failure carrying the worker's error text. Nothing is
 * cached, so each load reads the store again.
 */
#include "parameters/parameter_favorites_repository.h"

#include <QStringList>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/preferences.h"
#include "core/worker_task.h"

namespace kestrix {

ParameterFavoritesDataSource::ParameterFavoritesDataSource(QString preferencesFile)
    : _preferencesFile(std::move(preferencesFile)) {}

QString ParameterFavoritesDataSource::keyOf(AutopilotKind kind) {
    switch (kind) {
        case AutopilotKind::px4:
            return QStringLiteral("parameter_favorites_px4");
        case AutopilotKind::arduPilot:
            return QStringLiteral("parameter_favorites_arduPilot");
        case AutopilotKind::unknown:
            break;
    }
    return QStringLiteral("parameter_favorites_unknown");
}

QSet<QString> ParameterFavoritesDataSource::read(AutopilotKind kind) const {
    Preferences preferences(_preferencesFile);
    // A key that was never written is no error: it reads as an empty set.
    const auto stored = preferences.getString(keyOf(kind));
    QSet<QString> names;
    if (!stored) return names;
    // Malformed JSON throws here, and an element that is not a string throws in get() below, so
    // one bad item fails the whole read instead of being dropped.
    const auto json = nlohmann::json::parse(stored->toStdString());
    if (!json.is_array()) throw std::runtime_error("favourites are not a list");
    for (const auto& item : json) names.insert(QString::fromStdString(item.get<std::string>()));
    return names;
}

void ParameterFavoritesDataSource::write(AutopilotKind kind, const QSet<QString>& names) const {
    // QSet iterates in no fixed order; sorting makes equal sets produce identical stored text.
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    nlohmann::json json = nlohmann::json::array();
    for (const QString& name : sorted) json.push_back(name.toStdString());
    Preferences preferences(_preferencesFile);
    preferences.write({Preferences::text(keyOf(kind), QString::fromStdString(json.dump()))});
}

ParameterFavoritesRepositoryImpl::ParameterFavoritesRepositoryImpl(ParameterFavoritesDataSource source)
    : _source(std::move(source)) {}

QCoro::Task<Result<QSet<QString>>> ParameterFavoritesRepositoryImpl::load(AutopilotKind kind) {
    // The lambda owns copies of the source and the kind, so the worker never reaches back into
    // this repository object.
    auto future = startOnWorker([source = _source, kind] { return source.read(kind); });
    WorkerOutcome<QSet<QString>> outcome = co_await future;
    if (!outcome.value)
        co_return std::unexpected(
            Failure::unknownNative(QStringLiteral("讀取參數 Favorites 失敗：") + QString::fromStdString(outcome.error)));
    co_return std::move(*outcome.value);
}

QCoro::Task<Result<void>> ParameterFavoritesRepositoryImpl::save(AutopilotKind kind, QSet<QString> names) {
    auto future = startOnWorker([source = _source, kind, names] {
        source.write(kind, names);
        return true;
    });
    WorkerOutcome<bool> outcome = co_await future;
    if (!outcome.value)
        co_return std::unexpected(
            Failure::unknownNative(QStringLiteral("儲存參數 Favorites 失敗：") + QString::fromStdString(outcome.error)));
    co_return Result<void>{};
}

}  // namespace kestrix
