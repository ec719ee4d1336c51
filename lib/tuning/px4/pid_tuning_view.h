#pragma once

#include <QWidget>
#include <memory>

#include "core/stream.h"
#include "tuning/pid/tuning_services.h"

class QLabel;

namespace kestrix {

class AutotuneCubit;
class PidTuningBody;
class PidTuningCubit;
class VehicleConfigBloc;
struct VehicleConfigState;

// The PX4 "PID Tuning" section of the setup page: a reading text while the parameters load,
// a note when the vehicle is no PX4 multicopter, else the tuning body with its own tuning and
// autotune state holders, made anew for every download and closed with the body.
class PidTuningView final : public QWidget {
    Q_OBJECT

  public:
    PidTuningView(VehicleConfigBloc* setup, TuningServices services, QWidget* parent = nullptr);
    ~PidTuningView() override;

    PidTuningBody* body() const { return _body; }
    PidTuningCubit* tuning() const { return _tuning.get(); }
    AutotuneCubit* autotune() const { return _autotune.get(); }

  private:
    enum class Shown { loading, unsupported, body };
    void follow(const VehicleConfigState& state);
    void closeBody();

    VehicleConfigBloc* _setup;
    TuningServices _services;
    std::optional<Shown> _shown;
    QLabel* _text;
    PidTuningBody* _body = nullptr;
    std::shared_ptr<PidTuningCubit> _tuning;
    std::shared_ptr<AutotuneCubit> _autotune;
    Subscription _changes;
};

}  // namespace kestrix
