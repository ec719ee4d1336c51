#pragma once

#include <memory>

#include "native/kestrix_session.h"
#include "parameters/vehicle_parameter_data_source.h"

namespace kestrix {

// Parameters and vehicle identity over the native session. Keeps no state of its own.
class VehicleParameterFfiDataSource final : public VehicleParameterDataSource {
  public:
    // Switches the session's parameters feature on (parameter and vehicle-info bridges);
    // throws KestrixUnsupportedException when the loaded core lacks it.
    explicit VehicleParameterFfiDataSource(std::shared_ptr<KestrixSession> session);

    void requestParamList(int linkId, int systemId) override;
    Stream<ParamValueModel> paramValues() override;
    Stream<ParamListDoneModel> paramListDone() override;

    void writeParam(const QString& name, int linkId, int systemId, ParameterType type, double value) override;
    Stream<ParamWriteModel> paramWrites() override;

    void requestIdentity(int linkId, int systemId) override;
    Stream<VehicleIdentityModel> identities() override;
    VehicleIdentityModel readIdentity(int linkId, int systemId) override;

  private:
    std::shared_ptr<KestrixSession> _session;
};

}  // namespace kestrix
