#pragma once

#include <QDateTime>
#include <QDialog>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "core/cubit.h"
#include "telemetry/arming_readiness.h"
#include "telemetry/message_list_view.h"
#include "telemetry/messages_bloc.h"
#include "telemetry/telemetry_state.h"
#include "telemetry/vehicle_health_bloc.h"

class QLabel;
class QLayout;
class QScrollArea;

namespace kestrix {

struct ArmingIssue {
    QString label;
    CheckSeverity severity = CheckSeverity::warning;

    bool operator==(const ArmingIssue&) const = default;
};

// What the arming-check dialog shows for one vehicle.
struct ArmingCheckView {
    int systemId = 0;
    ArmingReadiness readiness = ArmingReadiness::unknown;
    // The core reports health at all.
    bool available = false;
    bool hasHealth = false;
    // PX4's report (errors first, then warnings, each in component order) when there is one,
    // else the unhealthy sensors as warnings.
    std::vector<ArmingIssue> issues{};
    std::vector<VehicleMessage> reasons{};

    bool operator==(const ArmingCheckView&) const = default;
};

// The view of `status`'s vehicle from whichever holders' states are given (null: none).
ArmingCheckView armingCheckView(const DroneStatus& status, const TelemetryState* telemetry,
                                const VehicleHealthState* health, const MessagesState* messages,
                                const QDateTime& now);

// The arming-check dialog of one vehicle: a verdict banner, the faulty components or sensors
// and the recent arming texts, kept up to date from the holders it was given (any may be null).
class ArmingStatusDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kMaxWidth = 520;
    static constexpr int kMaxHeight = 640;

    ArmingStatusDialog(DroneStatus status, std::shared_ptr<Cubit<TelemetryState>> telemetry,
                       std::shared_ptr<Cubit<VehicleHealthState>> health,
                       std::shared_ptr<Cubit<MessagesState>> messages, Clock& clock = systemClock(),
                       QWidget* parent = nullptr, AskAiAction onAskAi = {});

    const ArmingCheckView& view() const { return _view; }
    QString title() const;
    // Every text the body shows, top to bottom (for tests and the screen reader).
    QStringList bodyTexts() const;

  private:
    void refresh();
    void render();

    DroneStatus _status;
    std::shared_ptr<Cubit<TelemetryState>> _telemetry;
    std::shared_ptr<Cubit<VehicleHealthState>> _health;
    std::shared_ptr<Cubit<MessagesState>> _messages;
    Clock& _clock;
    AskAiAction _onAskAi;
    ArmingCheckView _view;
    bool _rendered = false;
    QLayout* _header;
    QLabel* _shield;
    QLabel* _title;
    QScrollArea* _scroll;
    Subscription _telemetrySubscription;
    Subscription _healthSubscription;
    Subscription _messagesSubscription;
};

// Opens the dialog window-modal over `parent`; it deletes itself when closed.
ArmingStatusDialog* showArmingStatusDialog(QWidget* parent, const DroneStatus& status,
                                           std::shared_ptr<Cubit<TelemetryState>> telemetry,
                                           std::shared_ptr<Cubit<VehicleHealthState>> health,
                                           std::shared_ptr<Cubit<MessagesState>> messages,
                                           Clock& clock = systemClock(), AskAiAction onAskAi = {});

}  // namespace kestrix
