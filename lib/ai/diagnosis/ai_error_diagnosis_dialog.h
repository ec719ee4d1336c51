#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

#include "ai/diagnosis/ai_diagnosis_image_file.h"
#include "ai/diagnosis/ai_error_diagnosis_cubit.h"
#include "core/bloc.h"
#include "core/clock.h"
#include "core/stream.h"
#include "core/transient_notice.h"
#include "telemetry/messages_bloc.h"
#include "telemetry/telemetry_state.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kestrix {

// "AI 錯誤分析": one vehicle message, then the analysis or the failure, with analyse again,
// copy all and save as PNG. Every text from outside (the message, the answer, failure texts)
// is shown as plain text.
class AiErrorDiagnosisDialog : public QDialog {
    Q_OBJECT

  public:
    using Retry = std::function<void(AiErrorDiagnosisCubit&)>;
    static constexpr int kMaxWidth = 640;
    static constexpr int kMaxHeight = 760;

    AiErrorDiagnosisDialog(VehicleMessage message, std::shared_ptr<AiErrorDiagnosisCubit> cubit, Retry onRetry,
                           Clock& clock = systemClock(), ChooseImagePath choosePath = {}, QWidget* parent = nullptr);
    ~AiErrorDiagnosisDialog() override;

    AiErrorDiagnosisCubit& cubit() const { return *_cubit; }
    // The region a saved picture shows.
    QWidget* pictureRegion() const;
    // The picture as saved: the whole region at one pixel per logical pixel.
    QImage renderPicture() const;
    // The notice shown at the foot, empty when none.
    QString toastText() const;
    bool isSaving() const { return _saving; }

  private:
    void render(const AiErrorDiagnosisState& state);
    void showToast(const QString& text);
    void copyAll();
    QCoro::Task<void> saveImage();
    QCoro::Task<void> openSettings();

    VehicleMessage _message;
    std::shared_ptr<AiErrorDiagnosisCubit> _cubit;
    Retry _onRetry;
    Clock& _clock;
    ChooseImagePath _choosePath;
    bool _saving = false;
    QScrollArea* _scroll;
    QWidget* _picture;
    QVBoxLayout* _pictureLayout;
    QWidget* _body = nullptr;
    QPushButton* _retry;
    QPushButton* _copyAll;
    QPushButton* _saveImage;
    TransientNotice* _toast;
    Subscription _subscription;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Opens the dialog window-modal over `parent` for one message and starts the analysis with
// the message list and the vehicle's telemetry as they are now (either holder may be null).
// The state holder comes from the service registry; the dialog deletes itself when closed.
AiErrorDiagnosisDialog* showAiErrorDiagnosisDialog(QWidget* parent, const VehicleMessage& message,
                                                   const std::shared_ptr<Cubit<MessagesState>>& messages,
                                                   const std::shared_ptr<Cubit<TelemetryState>>& telemetry);

}  // namespace kestrix
