#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "ai/client/claude_api_data_source.h"
#include "ai/diagnosis/ai_error_diagnosis.h"
#include "core/result.h"

namespace kestrix {

class AiErrorDiagnosisRepository {
  public:
    virtual ~AiErrorDiagnosisRepository() = default;
    // missingKey without asking when the key is blank; the service's failures as AI failures.
    virtual QCoro::Task<Result<AiErrorDiagnosis>> diagnose(AiErrorQuestion question) = 0;
};

class AiErrorDiagnosisRepositoryImpl final : public AiErrorDiagnosisRepository {
  public:
    explicit AiErrorDiagnosisRepositoryImpl(std::shared_ptr<ClaudeApiDataSource> client);
    QCoro::Task<Result<AiErrorDiagnosis>> diagnose(AiErrorQuestion question) override;

  private:
    std::shared_ptr<ClaudeApiDataSource> _client;
};

class DiagnoseVehicleError {
  public:
    explicit DiagnoseVehicleError(std::shared_ptr<AiErrorDiagnosisRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<AiErrorDiagnosis>> call(AiErrorQuestion question) const {
        return _repository->diagnose(std::move(question));
    }

  private:
    std::shared_ptr<AiErrorDiagnosisRepository> _repository;
};

}  // namespace kestrix
