#pragma once

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ai/diagnosis/ai_error_diagnosis.h"
#include "ai/diagnosis/ai_error_diagnosis_repository.h"
#include "ai/settings/ai_assistant_settings_use_cases.h"
#include "core/cubit.h"
#include "telemetry/drone_status.h"

namespace kestrix {

enum class AiErrorDiagnosisStatus {
    loading,
    success,
    failure,
};

struct AiErrorDiagnosisState {
    AiErrorDiagnosisStatus status = AiErrorDiagnosisStatus::loading;
    std::optional<AiErrorDiagnosis> diagnosis{};  // with success
    std::optional<Failure> failure{};           // with failure
    // The model of the settings used; its prices give the cost.
    std::optional<AiModelOption> model{};
    std::optional<QDateTime> analyzedAt{};  // with success

    bool operator==(const AiErrorDiagnosisState&) const = default;
};

// One analysis of one vehicle message at a time; made anew for every dialog and closed with it,
// after which a late answer is dropped.
class AiErrorDiagnosisCubit final : public Cubit<AiErrorDiagnosisState> {
  public:
    using Now = std::function<QDateTime()>;

    AiErrorDiagnosisCubit(std::shared_ptr<GetAiAssistantSettings> getSettings,
                          std::shared_ptr<DiagnoseVehicleError> diagnose, Now now = &QDateTime::currentDateTime);

    // messages: the message list, newest first; status: the vehicle's telemetry, if any.
    // Ignored while an analysis runs.
    QCoro::Task<void> ask(VehicleMessage message, std::vector<VehicleMessage> messages,
                          std::optional<DroneStatus> status);
    bool isBusy() const { return *_busy; }

  private:
    std::shared_ptr<GetAiAssistantSettings> _getSettings;
    std::shared_ptr<DiagnoseVehicleError> _diagnose;
    Now _now;
    // Shared with running analyses, which may outlive the holder.
    std::shared_ptr<bool> _busy = std::make_shared<bool>(false);
};

}  // namespace kestrix
