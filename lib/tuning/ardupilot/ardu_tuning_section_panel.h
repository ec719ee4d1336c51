#pragma once

#include <QWidget>
#include <optional>

#include "core/stream.h"
#include "parameters/setup_status.h"
#include "vehicle_setup/tuning_config/ardu_tuning_config.h"

class QVBoxLayout;

namespace kestrix {

class VehicleConfigBloc;
struct VehicleConfigState;

// "2" for 2.0, "0.5" for 0.5: how a coupled parameter's factor is written.
QString couplingFactorText(double factor);
// The line under a flight-response slider naming what moves with it, or none.
std::optional<QString> coupledParamsText(const QList<CoupledParam>& coupled);
// The title of an ArduCopter tuning section.
QString arduTuningSectionTitle(ArduTuningSection section);

// One section of the ArduCopter tuning configuration: the flight-response sliders, the AutoTune
// set-up or the in-flight tuning knob. Every change is a pending edit of the setup state holder,
// written with the page's other pending changes; every control obeys `canEdit`. It follows the
// setup state, so it shows pending values as soon as they are chosen.
class ArduTuningSectionPanel final : public QWidget {
    Q_OBJECT

  public:
    ArduTuningSectionPanel(VehicleConfigBloc* setup, ArduTuningSection section, QWidget* parent = nullptr);

  private:
    // What the content is built from.
    struct Shown {
        ArduTuningConfig config;
        bool canEdit = false;
        bool spinWarning = false;
        bool rcOptionPending = false;
        QList<FieldMark> marks;  // of every flight-response slider, in order
        bool operator==(const Shown&) const = default;
    };
    void follow(const VehicleConfigState& state);
    void rebuild();
    QWidget* flightResponse();
    QWidget* autoTune();
    QWidget* inFlightTuning();

    VehicleConfigBloc* _setup;
    ArduTuningSection _section;
    QVBoxLayout* _body;
    QWidget* _content = nullptr;
    std::optional<Shown> _shown;
    Subscription _changes;
};

}  // namespace kestrix
