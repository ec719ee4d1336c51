#pragma once

#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

#include "core/stream.h"
#include "parameters/parameter_setup_source.h"
#include "parameters/parameter_use_cases.h"

namespace kestrix {

// The vehicle's parameters for a parameters page opened on its own: downloads the set and the
// identity, keeps the pending edits in the order they were made and writes them one by one on
// apply, stopping at the first failure. Vehicle setup takes this place once it shows the page.
class VehicleParameterSession : public QObject, public ParameterSetupSource {
    Q_OBJECT
  public:
    VehicleParameterSession(VehicleTarget target, bool armed, std::shared_ptr<SyncVehicleParameters> sync,
                            std::shared_ptr<GetVehicleIdentity> identity,
                            std::shared_ptr<WriteVehicleParameter> write, QObject* parent = nullptr);
    ~VehicleParameterSession() override;

    // Starts the first download.
    void start();
    void setArmed(bool armed);
    // Writes every pending edit in order; the failure of the first that fails, if any.
    QCoro::Task<std::optional<Failure>> apply();
    void discard();

    const ParameterSetupState& setupState() const override { return _state; }
    Stream<ParameterSetupState> setupStates() const override { return _states.stream(); }
    void parameterEdited(const QString& name, double value) override;
    void parameterEditsLoaded(const ParameterValues& values) override;
    void rebootParamsKnown(const QSet<QString>& names) override { _rebootParams = names; }
    void rebooted() override {}
    void refreshRequested() override;

    const QSet<QString>& rebootParams() const { return _rebootParams; }

  private:
    void download();
    QCoro::Task<void> readIdentity();
    void put(ParameterSetupState next);
    void mergeEdit(ParameterSetupState& state, const QString& name, double value) const;

    ParameterSetupState _state;
    StreamController<ParameterSetupState> _states{StreamOptions{.broadcast = true, .sync = true}};
    std::shared_ptr<SyncVehicleParameters> _sync;
    std::shared_ptr<GetVehicleIdentity> _identity;
    std::shared_ptr<WriteVehicleParameter> _write;
    Subscription _download;
    QSet<QString> _rebootParams;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kestrix
