/*
 * Gives the settings page callable objects for loading, saving and checking the AI settings, each
 * holding a shared reference to the repository it forwards to.
 */
#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "ai/client/claude_api_data_source.h"
#include "ai/settings/ai_assistant_settings_repository.h"

namespace kestrix {

class GetAiAssistantSettings {
  public:
    explicit GetAiAssistantSettings(std::shared_ptr<AiAssistantSettingsRepository> repository)
        : _repository(std::move(repository)) {}
    // Not a coroutine: it hands over the repository's own task and takes no extra reference for
    // the wait.
    QCoro::Task<Result<AiAssistantSettings>> call() const { return _repository->getSettings(); }

  private:
    std::shared_ptr<AiAssistantSettingsRepository> _repository;
};

class SaveAiAssistantSettings {
  public:
    explicit SaveAiAssistantSettings(std::shared_ptr<AiAssistantSettingsRepository> repository)
        : _repository(std::move(repository)) {}
    // The settings are taken by value and moved on, so the caller's copy stays unchanged; without
    // parts, a value-initialised AiSettingsParts is passed.
    QCoro::Task<Result<void>> call(AiAssistantSettings settings, AiSettingsParts parts = {}) const {
        return _repository->saveSettings(std::move(settings), parts);
    }

  private:
    std::shared_ptr<AiAssistantSettingsRepository> _repository;
};

class AiTuningRepository;

// Checks that the edited key may use the edited model: missingKey without asking when there
// is no key, else the tuning repository's check.
class VerifyAiAssistantSettings {
  public:
    explicit VerifyAiAssistantSettings(std::shared_ptr<AiTuningRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<void>> call(AiAssistantSettings settings) const;

  private:
    std::shared_ptr<AiTuningRepository> _repository;
};

}  // namespace kestrix
