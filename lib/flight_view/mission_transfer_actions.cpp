#include "flight_view/mission_transfer_actions.h"

#include <QPointer>
#include <optional>

namespace kestrix {

namespace {

// The selected vehicle as the transfer events address it: ids absent and the autopilot
// unknown without a selection.
struct SelectedVehicleTarget {
    std::optional<int> linkId;
    std::optional<int> systemId;
    AutopilotKind autopilot = AutopilotKind::unknown;
};

SelectedVehicleTarget selectedVehicleTarget(const TelemetryState& state) {
    const DroneStatus* vehicle = state.selected();
    if (!vehicle) return {};
    return {vehicle->linkId, vehicle->systemId, vehicle->autopilot};
}

}  // namespace

MissionTransferActions::MissionTransferActions(PlanningToolbarContext context, QObject* parent)
    : QObject(parent), _context(std::move(context)) {}

void MissionTransferActions::requestTransfer(bool download) {
    const SelectedVehicleTarget target = selectedVehicleTarget(_context.telemetry->state());
    if (download) {
        _context.planning->add(MissionDownloadRequested{target.linkId, target.systemId, target.autopilot});
    } else {
        _context.planning->add(MissionUploadRequested{target.linkId, target.systemId, target.autopilot});
    }
}

QCoro::Task<void> MissionTransferActions::deletePlan() {
    _context.closeMenu();
    if (!_deleteAsk) co_return;
    // The vehicle is the one selected when the operator asked, as for the other rows.
    const SelectedVehicleTarget target = selectedVehicleTarget(_context.telemetry->state());
    MissionDeleteAsk ask = _deleteAsk;
    QPointer<MissionTransferActions> self(this);
    MissionDeleteChoice choice = MissionDeleteChoice::cancelled;
    try {
        QCoro::Task<MissionDeleteChoice> asking = ask();
        choice = co_await std::move(asking);
    } catch (...) {
        // A dialog that failed asked nothing: delete nothing.
        co_return;
    }
    if (!self || choice == MissionDeleteChoice::cancelled) co_return;
    _context.planning->add(MissionDeleteRequested{choice == MissionDeleteChoice::localAndVehicle,
                                                  target.linkId, target.systemId});
}

}  // namespace kestrix
