#pragma once

#include <memory>

#include "core/bloc.h"
#include "parameters/parameter_use_cases.h"
#include "vehicle_setup/core/vehicle_config_events.h"
#include "vehicle_setup/core/vehicle_config_state.h"

namespace kestrix {

// The editing core of the setup page for one vehicle: downloads its parameters, keeps the
// operator's edits in edit order and writes them one by one, each only after the vehicle
// confirmed the previous one.
class VehicleConfigBloc : public Bloc<VehicleConfigState, VehicleConfigEvent> {
  public:
    VehicleConfigBloc(VehicleTarget target, bool armed, std::shared_ptr<SyncVehicleParameters> sync,
                      std::shared_ptr<GetVehicleIdentity> identity, std::shared_ptr<WriteVehicleParameter> write);
    ~VehicleConfigBloc() override;

  private:
    QCoro::Task<void> onDownload(Emitter<VehicleConfigState> emitter);
    QCoro::Task<void> onRefresh(const VehicleConfigRefreshRequested&, Emitter<VehicleConfigState> emitter);
    void loadIdentity();
    void onIdentity(const VehicleConfigIdentityLoaded& event, Emitter<VehicleConfigState> emitter);
    void onSection(const VehicleConfigSectionSelected& event, Emitter<VehicleConfigState> emitter);
    void onTuningUnlock(const VehicleConfigTuningUnlockChanged& event, Emitter<VehicleConfigState> emitter);
    QCoro::Task<void> onTuningWrite(VehicleConfigTuningWriteRequested event, Emitter<VehicleConfigState> emitter);
    void onEdited(const VehicleConfigParameterEdited& event, Emitter<VehicleConfigState> emitter);
    void onEditsLoaded(const VehicleConfigParameterEditsLoaded& event, Emitter<VehicleConfigState> emitter);
    void onUndo(const VehicleConfigParameterUndoRequested& event, Emitter<VehicleConfigState> emitter);
    void onDiscarded(const VehicleConfigEditsDiscarded&, Emitter<VehicleConfigState> emitter);
    QCoro::Task<void> onWriteNow(VehicleConfigParameterWriteRequested event, Emitter<VehicleConfigState> emitter);
    QCoro::Task<void> onApplied(VehicleConfigEditsApplied, Emitter<VehicleConfigState> emitter);

    QCoro::Task<void> writeNow(QString name, double value, bool stepBack, Emitter<VehicleConfigState> emitter);
    QCoro::Task<Result<double>> send(const VehicleConfigState& state, const QString& name, double value);

    std::shared_ptr<SyncVehicleParameters> _sync;
    std::shared_ptr<GetVehicleIdentity> _identity;
    std::shared_ptr<WriteVehicleParameter> _write;
    // Dropped with the holder, so an identity that answers later is not delivered.
    std::shared_ptr<VehicleConfigBloc*> _self;
};

// The state after a confirmed write of `value` to `name`, with the reboot set taken before it
// was sent.
VehicleConfigState withConfirmedWrite(VehicleConfigState state, const QString& name, double value, bool stepBack,
                                      const QSet<QString>& reboot);

}  // namespace kestrix
