#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "core/clock.h"
#include "core/cubit.h"
#include "telemetry/hud_badge.h"
#include "telemetry/message_list_view.h"
#include "telemetry/messages_bloc.h"
#include "telemetry/telemetry_state.h"
#include "telemetry/vehicle_health_bloc.h"

namespace kestrix {

class ArmingStatusDialog;

// The head-up badge "狀態" with the selected vehicle's arming readiness; a tap opens the
// vehicle's arming-check dialog. Without a vehicle it reads "—" and does nothing.
class ArmingStatusBadge : public HudBadge {
    Q_OBJECT

  public:
    static constexpr int kWidth = 88;

    // Follows the telemetry holder's selected vehicle when one is given; otherwise shows what
    // setStatus() gives. The health and message holders may be null.
    ArmingStatusBadge(std::shared_ptr<Cubit<TelemetryState>> telemetry,
                      std::shared_ptr<Cubit<VehicleHealthState>> health,
                      std::shared_ptr<Cubit<MessagesState>> messages, Clock& clock = systemClock(),
                      QWidget* parent = nullptr);

    void setStatus(std::optional<DroneStatus> status);
    // Opens the AI error diagnosis from the dialog's error rows; without it their AI buttons are disabled.
    void setAskAi(AskAiAction onAskAi) { _onAskAi = std::move(onAskAi); }
    const std::optional<DroneStatus>& status() const { return _status; }
    // The dialog this badge opened, while it is open.
    ArmingStatusDialog* dialog() const { return _dialog; }

  private:
    void refresh();
    void openDialog();

    std::shared_ptr<Cubit<TelemetryState>> _telemetry;
    std::shared_ptr<Cubit<VehicleHealthState>> _health;
    std::shared_ptr<Cubit<MessagesState>> _messages;
    Clock& _clock;
    AskAiAction _onAskAi;
    std::optional<DroneStatus> _status;
    QPointer<ArmingStatusDialog> _dialog;
    Subscription _telemetrySubscription;
    Subscription _healthSubscription;
};

}  // namespace kestrix
