#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "core/stream.h"
#include "tuning/pid/tuning_services.h"

class QLabel;
class QVBoxLayout;

namespace kestrix {

class ArduTuningChartArea;
class ArduTuningSidePanel;
class PidTuningCubit;
class TuningNotice;
class VehicleConfigBloc;
struct VehicleConfigState;

// The ArduCopter "Tuning - Advanced" section: the angle and rate gains of one axis at a time
// against the live rate chart, each picked value written at once (also in flight) while tuning
// is unlocked. Its tuning state holder lives as long as its body and is made anew for every
// download.
class ArduTuningAdvancedView final : public QWidget {
    Q_OBJECT

  public:
    ArduTuningAdvancedView(VehicleConfigBloc* setup, TuningServices services, QWidget* parent = nullptr);
    ~ArduTuningAdvancedView() override;

    PidTuningCubit* tuning() const { return _tuning.get(); }

  private:
    enum class Shown { loading, unsupported, body };
    void render(const VehicleConfigState& state);
    void closeBody();

    VehicleConfigBloc* _setup;
    TuningServices _services;
    std::optional<Shown> _shown;
    QLabel* _text;
    QWidget* _body = nullptr;
    TuningNotice* _armedNotice = nullptr;
    std::shared_ptr<PidTuningCubit> _tuning;
    Subscription _changes;
};

}  // namespace kestrix
