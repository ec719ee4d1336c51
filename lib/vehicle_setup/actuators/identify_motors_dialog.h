#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

#include "core/stream.h"
#include "vehicle_setup/actuators/motor_assignment.h"
#include "vehicle_setup/actuators/motor_geometry.h"
#include "vehicle_setup/actuators/motor_test_views.h"

class QLabel;
class QPushButton;

namespace kestrix {

class AirframeDiagram;
class MotorIdentifyCubit;
struct MotorIdentifyState;

// "Identify & Assign Motors": says which output spins, takes the click on the motor that turns
// and at the end offers the reassignment. The assignment is offered only when it leaves every
// motor function on one output; otherwise a warning says why not. Accepted, `edits()` holds
// the reassignment.
class IdentifyMotorsDialog : public QDialog {
    Q_OBJECT
  public:
    IdentifyMotorsDialog(std::shared_ptr<MotorIdentifyCubit> holder, std::vector<MotorGeometry> motors,
                         QWidget* parent = nullptr);
    ~IdentifyMotorsDialog() override;

    QString statusText() const;
    QString observedText() const;
    // Shown instead of the apply button when the assignment is not one-to-one.
    QString warningText() const;
    AirframeDiagram* diagram() const { return _diagram; }
    QPushButton* skipButton() const { return _skip; }
    QPushButton* stopButton() const { return _stop; }
    QPushButton* closeButton() const { return _close; }
    QPushButton* applyButton() const { return _apply; }
    const MotorAssignmentEdits& edits() const { return _edits; }

  private:
    void render(const MotorIdentifyState& state);

    std::shared_ptr<MotorIdentifyCubit> _holder;
    QLabel* _status;
    AirframeDiagram* _diagram;
    QLabel* _observed;
    QLabel* _warning;
    QPushButton* _skip;
    QPushButton* _stop;
    QPushButton* _close;
    QPushButton* _apply;
    MotorAssignmentEdits _edits;
    Subscription _subscription;
};

// Runs the dialog modally over a new holder, closes the holder when the dialog goes and
// returns the edits, or none when it was closed without them.
std::optional<MotorAssignmentEdits> showIdentifyMotorsDialog(QWidget* parent,
                                                             const MotorTestViews::MakeIdentifyHolder& makeHolder,
                                                             const std::vector<MotorGeometry>& motors);

}  // namespace kestrix
