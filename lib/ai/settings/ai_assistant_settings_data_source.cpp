#include "ai/settings/ai_assistant_settings_data_source.h"

#include <qcoro/qcorofuture.h>

#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include "core/preferences.h"

namespace kestrix {

namespace {

// Preferences are file I/O: kept off the event loop.
struct ModelRead {
    std::optional<QString> id;
    std::exception_ptr error;
};

ModelRead readModel(const QString& file) {
    try {
        return {Preferences(file).getString(QString::fromLatin1(kAiModelKey)), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

std::exception_ptr writeModel(const QString& file, const QString& id) {
    try {
        Preferences(file).write({Preferences::text(QString::fromLatin1(kAiModelKey), id)});
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

AiAssistantSettingsDataSource::AiAssistantSettingsDataSource(std::shared_ptr<SecretStore> secureStorage,
                                                             QString preferencesFile)
    : _secureStorage(std::move(secureStorage)), _preferencesFile(std::move(preferencesFile)) {}

QCoro::Task<AiAssistantSettings> AiAssistantSettingsDataSource::read() {
    const QString file = _preferencesFile;
    const std::optional<QString> key = co_await _secureStorage->read(QString::fromLatin1(kAiApiKeyEntry));
    QFuture<ModelRead> reading = QtConcurrent::run(&readModel, file);
    const ModelRead model = co_await reading;
    if (model.error) std::rethrow_exception(model.error);
    co_return AiAssistantSettings{key.value_or(QString()), aiModelFromId(model.id)};
}

QCoro::Task<void> AiAssistantSettingsDataSource::write(AiAssistantSettings settings, AiSettingsParts parts) {
    if (parts.model) {
        const QString file = _preferencesFile;
        const QString id = aiModelId(settings.model);
        QFuture<std::exception_ptr> writing = QtConcurrent::run(&writeModel, file, id);
        const std::exception_ptr error = co_await writing;
        if (error) std::rethrow_exception(error);
    }
    if (!parts.apiKey) co_return;
    const QString key = settings.apiKey.trimmed();
    if (key.isEmpty()) {
        co_await _secureStorage->remove(QString::fromLatin1(kAiApiKeyEntry));
    } else {
        co_await _secureStorage->write(QString::fromLatin1(kAiApiKeyEntry), key);
    }
}

}  // namespace kestrix
