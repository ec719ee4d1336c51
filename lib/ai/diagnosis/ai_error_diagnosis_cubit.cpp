/*
 * Runs one analysis as a coroutine: it emits loading, reads the settings, builds the question from
 * them, the message and the telemetry, asks the service and emits success or failure. The emitter
 * is checked after each wait, so a cubit closed meanwhile gets no further state.
 */
#include "ai/diagnosis/ai_error_diagnosis_cubit.h"

#include "ai/diagnosis/ai_error_question.h"

namespace kestrix {

AiErrorDiagnosisCubit::AiErrorDiagnosisCubit(std::shared_ptr<GetAiAssistantSettings> getSettings,
                                             std::shared_ptr<DiagnoseVehicleError> diagnose, Now now)
    : Cubit(AiErrorDiagnosisState{}),
      _getSettings(std::move(getSettings)),
      _diagnose(std::move(diagnose)),
      _now(std::move(now)) {}

QCoro::Task<void> AiErrorDiagnosisCubit::ask(VehicleMessage message, std::vector<VehicleMessage> messages,
                                             std::optional<DroneStatus> status) {
    if (*_busy) co_return;
    std::shared_ptr<bool> busy = _busy;
    *busy = true;
    // Clears the flag on every way out, early returns and exceptions included. It owns a share of
    // the flag, since the cubit may be gone by then.
    struct Release {
        std::shared_ptr<bool> busy;
        ~Release() { *busy = false; }
    } release{busy};
    const Emitter<AiErrorDiagnosisState> out = emitter();
    // Members are touched only while the emitter is open, that is while the holder lives.
    const std::shared_ptr<GetAiAssistantSettings> getSettings = _getSettings;
    const std::shared_ptr<DiagnoseVehicleError> diagnose = _diagnose;
    const Now now = _now;
    // A fresh state drops the last diagnosis or failure; only the model is carried over.
    out(AiErrorDiagnosisState{.model = out.state().model});

    const Result<AiAssistantSettings> settings = co_await getSettings->call();
    if (out.isDone()) co_return;
    if (!settings) {
        out(AiErrorDiagnosisState{.status = AiErrorDiagnosisStatus::failure, .failure = settings.error(),
                                   .model = out.state().model});
        co_return;
    }
    AiErrorQuestion question{*settings, message, recentMessagesFor(message, messages),
                             status ? std::optional(vehicleStateOf(*status)) : std::nullopt};
    // The question holds its own copy of the settings, so settings->model can still be read after
    // the move.
    const Result<AiErrorDiagnosis> result = co_await diagnose->call(std::move(question));
    if (out.isDone()) co_return;
    if (!result) {
        out(AiErrorDiagnosisState{
            .status = AiErrorDiagnosisStatus::failure, .failure = result.error(), .model = settings->model});
    } else {
        out(AiErrorDiagnosisState{.status = AiErrorDiagnosisStatus::success,
                                   .diagnosis = *result,
                                   .model = settings->model,
                                   .analyzedAt = now()});
    }
}

}  // namespace kestrix
