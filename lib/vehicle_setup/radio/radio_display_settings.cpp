/*
 * Stores the transmitter layout in the preferences file and reads it back without blocking the
 * caller. The data source does the blocking file access, opening the preferences anew for each
 * call; the repository runs it on a worker and turns the outcome into a Result.
 */
#include "vehicle_setup/radio/radio_display_settings.h"

#include "core/preferences.h"
#include "core/worker_task.h"

namespace kestrix {

namespace {

// Changing either key makes choices saved earlier read as the defaults.
const QString kStickModeKey = QStringLiteral("radio_stick_mode");
const QString kCenteredThrottleKey = QStringLiteral("radio_centered_throttle");

}  // namespace

RadioDisplaySettingsDataSource::RadioDisplaySettingsDataSource(QString preferencesFile)
    : _preferencesFile(std::move(preferencesFile)) {}

RadioDisplaySettings RadioDisplaySettingsDataSource::read() const {
    Preferences preferences(_preferencesFile);
    RadioDisplaySettings settings;
    // A value of another type reads like any other unknown value: mode 2, throttle not centred.
    try {
        // Only a stored 1 selects mode 1; a missing entry, 2 or 7 all give mode 2. Each setting
        // has its own try block, so one of the wrong type does not stop the other from being read.
        settings.stickMode = preferences.getInt(kStickModeKey) == 1 ? 1 : 2;
    } catch (const PreferencesError&) {
    }
    try {
        settings.centeredThrottle = preferences.getBool(kCenteredThrottleKey).value_or(false);
    } catch (const PreferencesError&) {
    }
    return settings;
}

void RadioDisplaySettingsDataSource::write(const RadioDisplaySettings& settings) const {
    Preferences preferences(_preferencesFile);
    preferences.write({Preferences::integer(kStickModeKey, settings.stickMode),
                       Preferences::flag(kCenteredThrottleKey, settings.centeredThrottle)});
}

RadioDisplaySettingsRepositoryImpl::RadioDisplaySettingsRepositoryImpl(RadioDisplaySettingsDataSource source)
    : _source(std::move(source)) {}

QCoro::Task<Result<RadioDisplaySettings>> RadioDisplaySettingsRepositoryImpl::load() {
    // The lambda owns a copy of the data source, so the worker does not depend on this repository
    // staying alive.
    auto future = startOnWorker([source = _source] { return source.read(); });
    WorkerOutcome<RadioDisplaySettings> outcome = co_await future;
    if (!outcome.value)
        co_return std::unexpected(
            Failure::unknownNative(QStringLiteral("讀取遙控器顯示設定失敗：") + QString::fromStdString(outcome.error)));
    co_return *outcome.value;
}

QCoro::Task<Result<void>> RadioDisplaySettingsRepositoryImpl::save(RadioDisplaySettings settings) {
    auto future = startOnWorker([source = _source, settings] {
        source.write(settings);
        // write returns nothing, so this value marks success; an outcome without a value means
        // that it threw.
        return true;
    });
    WorkerOutcome<bool> outcome = co_await future;
    if (!outcome.value)
        co_return std::unexpected(
            Failure::unknownNative(QStringLiteral("儲存遙控器顯示設定失敗：") + QString::fromStdString(outcome.error)));
    co_return Result<void>{};
}

}  // namespace kestrix
