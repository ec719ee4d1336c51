#pragma once

#include <QPlainTextEdit>
#include <QUrl>
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "ai/tuning/ai_tuning_state.h"
#include "core/stream.h"
#include "parameters/parameter_metadata.h"
#include "telemetry/autopilot_kind.h"

class QLabel;
class QToolButton;
class QPushButton;

namespace kestrix {

class FlowLayout;
class AiTuningBloc;
class ParametersBloc;
class VehicleConfigBloc;
struct VehicleConfigState;

// "PX4", "ArduPilot Copter (ArduCopter)" and so on: from the description kind, else the
// autopilot family.
QString aiVehicleLabel(std::optional<ParameterMetadataKind> kind, AutopilotKind autopilot);
// The descriptions' firmware, with what the vehicle reports when that differs.
std::optional<QString> aiFirmwareText(const std::optional<QString>& described, const std::optional<QString>& reported);
// The vehicle context of a question sent now: the setup page's parameters with its pending
// edits laid over them.
AiTuningContext aiTuningContextNow(const VehicleConfigState& setup, const ParametersBloc& parameters);

// The question field: Ctrl/Cmd+Enter sends, Ctrl+V goes to the composer's own paste.
class AiQuestionField : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit AiQuestionField(QWidget* parent = nullptr);
    std::function<void()> onSend;
    std::function<void()> onPaste;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    QSize sizeHint() const override;

  private:
    void fitLines();
};

// The attached pictures, those being prepared, their token estimate and the picture failures.
class AiAttachmentsStrip : public QWidget {
    Q_OBJECT
  public:
    AiAttachmentsStrip(AiTuningBloc& bloc, QWidget* parent = nullptr);
    void render(const AiTuningState& state);

  private:
    AiTuningBloc& _bloc;
    QWidget* _row;
    FlowLayout* _flow;
    QLabel* _problem;
    std::optional<AiTuningState> _shown;
};

// Where questions and pictures are entered, at the foot of the AI tuning dialog.
class AiTuningComposer : public QWidget {
    Q_OBJECT
  public:
    // Chooses picture files; the file dialog unless a test gives another.
    using Pick = std::function<QCoro::Task<std::vector<AiImageInput>>(QWidget*)>;

    AiTuningComposer(AiTuningBloc& bloc, VehicleConfigBloc& setup, ParametersBloc& parameters,
                     QWidget* parent = nullptr);

    AiQuestionField* field() const { return _field; }
    QPushButton* sendButton() const { return _send; }
    QToolButton* attachButton() const { return _attach; }
    void setPick(Pick pick) { _pick = std::move(pick); }

    // The send rule without the parameter check.
    bool canSend() const;
    bool parametersComplete() const;
    void send();
    QCoro::Task<void> paste();
    QCoro::Task<void> pick();

  private:
    void render();

    AiTuningBloc& _bloc;
    VehicleConfigBloc& _setup;
    ParametersBloc& _parameters;
    Pick _pick;
    QLabel* _failure;
    QLabel* _incomplete;
    AiAttachmentsStrip* _strip;
    QToolButton* _attach;
    AiQuestionField* _field;
    QPushButton* _send;
    Subscription _stateSubscription;
    Subscription _setupSubscription;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

  public:
    ~AiTuningComposer() override { *_alive = false; }
};

// Takes files dropped anywhere over its parent while enabled: a blue layer with "放開以附加圖片"
// shows while files are dragged over it and lets the pointer through.
class AiDropZone : public QWidget {
    Q_OBJECT
  public:
    AiDropZone(AiTuningBloc& bloc, QWidget* over);
    void setDropEnabled(bool enabled);
    bool dropEnabled() const { return _enabled; }
    bool dragging() const { return _dragging; }
    // What a drop does: reads the files and adds the pictures with the serial noted first.
    QCoro::Task<void> dropUrls(QList<QUrl> urls);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void setDragging(bool dragging);
    AiTuningBloc& _bloc;
    bool _enabled = false;
    bool _dragging = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

  public:
    ~AiDropZone() override { *_alive = false; }
};

}  // namespace kestrix
