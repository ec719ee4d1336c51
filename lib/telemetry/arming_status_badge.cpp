/*
 * Shows one vehicle's arming verdict as a badge and opens the detailed dialog on tap. Telemetry
 * events pass through setStatus(), which redraws only on a changed status, while health events
 * call refresh() directly. refresh() reads the health holder's current state, so the event's own
 * payload is not needed.
 */
#include "telemetry/arming_status_badge.h"

#include "core/status_colors.h"
#include "telemetry/arming_labels.h"
#include "telemetry/arming_readiness.h"
#include "telemetry/arming_status_dialog.h"

namespace kestrix {

namespace {

const QString kCaption = QStringLiteral("狀態");

}  // namespace

ArmingStatusBadge::ArmingStatusBadge(std::shared_ptr<Cubit<TelemetryState>> telemetry,
                                     std::shared_ptr<Cubit<VehicleHealthState>> health,
                                     std::shared_ptr<Cubit<MessagesState>> messages, Clock& clock,
                                     QWidget* parent)
    : HudBadge(
          HudBadgeContent{kCaption, QStringLiteral("—"), status_colors::color(status_colors::kMuted), kWidth},
          {}, parent),
      _telemetry(std::move(telemetry)),
      _health(std::move(health)),
      _messages(std::move(messages)),
      _clock(clock) {
    setObjectName(QStringLiteral("armingStatusBadge"));
    if (_telemetry) {
        auto follow = [this](const TelemetryState& state) {
            const DroneStatus* selected = state.selected();
            setStatus(selected ? std::optional<DroneStatus>(*selected) : std::nullopt);
        };
        // Applies the current selection at once instead of waiting for the stream's next event.
        follow(_telemetry->state());
        _telemetrySubscription = _telemetry->stream().listen(follow);
    }
    if (_health)
        _healthSubscription = _health->stream().listen([this](const VehicleHealthState&) { refresh(); });
    refresh();
}

void ArmingStatusBadge::setStatus(std::optional<DroneStatus> status) {
    if (status == _status) return;
    _status = std::move(status);
    refresh();
}

void ArmingStatusBadge::refresh() {
    if (!_status) {
        setContent({kCaption, QStringLiteral("—"), status_colors::color(status_colors::kMuted), kWidth});
        setOnTap({});
        return;
    }
    const ArmingReadinessLook look = armingReadinessLook(watchArmingReadiness(_health.get(), *_status));
    setContent({kCaption, look.text, look.color, kWidth, QStringLiteral("查看解鎖檢查")});
    // The action reads _status when tapped, so one already installed stays right when the selected
    // vehicle changes.
    if (!isTappable()) setOnTap([this] { openDialog(); });
}

void ArmingStatusBadge::openDialog() {
    if (!_status) return;
    // The dialog gets a copy of the status and stays with that vehicle even if the selection moves
    // on. _dialog is a QPointer, so it turns null once the dialog deletes itself.
    _dialog = showArmingStatusDialog(window(), *_status, _telemetry, _health, _messages, _clock, _onAskAi);
}

}  // namespace kestrix
