#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "core/clock.h"
#include "core/stream.h"
#include "vehicle_setup/actuators/actuator_config.h"
#include "vehicle_setup/actuators/motor_test_views.h"
#include "vehicle_setup/core/setup_types.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kestrix {

class ActuatorTestBloc;
class ActuatorTestRepository;
class AirframeDiagram;
class GeometryPanel;
class MotorIdentifyCubit;
class OutputGroupsPanel;
class SetupNotice;
class VehicleConfigBloc;
struct ActuatorTestState;
struct VehicleConfigState;

// Which parts of the actuator configuration a section shows: everything (PX4 "Actuators"), the
// frame only, or the motors (ArduPilot "Frame" and "Motors").
enum class ActuatorsPart { all, frame, motors };
ActuatorsPart actuatorsPartOf(VehicleConfigSection section);
bool isActuatorsSection(VehicleConfigSection section);

inline const QString kMotorTestBlockedText =
    QStringLiteral("有尚未套用的參數變更，請先套用或放棄，再測試馬達。");

// The actuators, frame and motors sections: geometry, motor drawing, motor test and output
// table of the actuator configuration, in a 300-wide left column beside the outputs (below
// them when the width runs out). The part follows the selected section, so moving between
// frame and motors keeps the view and its motor test.
//
// The view owns the motor-test holder of the vehicle: made when the parameters are in, made
// anew (the old one closed, which stops its motors) when the motors' numbers or test orders
// change, and closed with the view. It forwards the armed flag to it and switches the test off
// whenever edits wait or are being written. The testing panel and the identification dialog
// plug in through MotorTestViews.
class ActuatorsView : public QWidget {
    Q_OBJECT
  public:
    ActuatorsView(VehicleConfigBloc* bloc, std::shared_ptr<ActuatorTestRepository> repository,
                  QWidget* parent = nullptr, double zoom = 1.0, MotorTestViews views = defaultMotorTestViews(),
                  Clock& clock = systemClock());
    ~ActuatorsView() override;

    ActuatorsPart part() const { return _part; }
    // The motor-test holder; none while the parameters load.
    ActuatorTestBloc* motorTest() const { return _test.get(); }
    GeometryPanel* geometryPanel() const { return _geometry; }
    AirframeDiagram* diagram() const { return _diagram; }
    OutputGroupsPanel* outputsPanel() const { return _outputs; }
    // The testing panel made by MotorTestViews, if any.
    QWidget* testingPanel() const { return _testingPanel; }
    // The armed notice, if one is shown.
    SetupNotice* notice() const { return _notice; }
    // Whether the left column and the outputs are side by side.
    bool sideBySide() const;

    // Stops the motor test, runs the identification dialog and turns its result into pending
    // edits. Offered by the outputs panel only on PX4 with the test on and no edits waiting.
    void identify();

  private:
    struct Shown {
        ActuatorConfig config;
        bool armed = false;
        bool blocked = false;
        bool isPx4 = true;
        ActuatorsPart part = ActuatorsPart::all;
        bool operator==(const Shown&) const = default;
    };

    void follow(const VehicleConfigState& state);
    void renewTest(const VehicleConfigState& state, const QString& key);
    void dropTest();
    void followTest(const ActuatorTestState& state);
    void build();
    void update(const Shown& shown);
    void placeTestingPanel();
    void placeNotice();
    void placeNoticeWidget();
    void reserveNoticeHeight();
    void placeIdentify();
    void runIdentification();

    VehicleConfigBloc* _bloc;
    std::shared_ptr<ActuatorTestRepository> _repository;
    double _zoom;
    MotorTestViews _views;
    Clock& _clock;

    QLabel* _loading;
    QScrollArea* _scroll;
    QVBoxLayout* _column;
    QWidget* _body = nullptr;
    QVBoxLayout* _left = nullptr;
    QWidget* _testingSlot = nullptr;
    QWidget* _noticeSlot = nullptr;
    SetupNotice* _notice = nullptr;
    GeometryPanel* _geometry = nullptr;
    AirframeDiagram* _diagram = nullptr;
    OutputGroupsPanel* _outputs = nullptr;
    QWidget* _testingPanel = nullptr;
    std::optional<QString> _testingPanelNote;

    ActuatorsPart _part = ActuatorsPart::all;
    std::optional<Shown> _shown;
    std::unique_ptr<ActuatorTestBloc> _test;
    QString _testKey;
    bool _lastArmed = false;
    bool _lastIdle = true;
    bool _testReady = false;
    bool _testRunning = false;
    std::weak_ptr<MotorIdentifyCubit> _identifying;
    Subscription _testSubscription;
    Subscription _subscription;
};

}  // namespace kestrix
