#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace kestrix {

class AiTuningBloc;
class ParametersBloc;
class VehicleConfigBloc;

// The AI tuning conversation of one visit of the setup page: its state holder is made when the
// dialog is first opened and closed when the visit ends, so closing the dialog loses nothing.
class AiTuningVisit {
  public:
    using MakeBloc = std::function<std::shared_ptr<AiTuningBloc>()>;
    // By default the holder comes from the service registry.
    explicit AiTuningVisit(MakeBloc make = {});
    ~AiTuningVisit();
    AiTuningVisit(const AiTuningVisit&) = delete;
    AiTuningVisit& operator=(const AiTuningVisit&) = delete;

    // Opens the dialog over `anchor` for the page's setup and parameters holders.
    void open(QWidget* anchor, std::shared_ptr<VehicleConfigBloc> setup, std::shared_ptr<ParametersBloc> parameters);
    AiTuningBloc* bloc() const { return _bloc.get(); }

  private:
    MakeBloc _make;
    std::shared_ptr<AiTuningBloc> _bloc;
};

}  // namespace kestrix
