#pragma once

#include <QDialog>
#include <QPointer>
#include <QSlider>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/stream.h"
#include "vehicle_setup/actuators/actuator_test_state.h"
#include "vehicle_setup/actuators/motor_geometry.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace kestrix {

class ActuatorTestBloc;

// A throttle slider that only moves under the hand: no wheel or keys, and letting go (also
// after a click on the groove) is reported, so the motor stops when the operator lets go.
class DeadManSlider : public QSlider {
    Q_OBJECT
  public:
    explicit DeadManSlider(QWidget* parent = nullptr);
    // Where the knob is drawn, in the slider's coordinates.
    QRect handleRect() const;

  signals:
    void letGo();

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// One output's slider column: the position in percent, the vertical slider over 0..1 and the
// label written upwards.
class TestSlider : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSteps = 1000;

    TestSlider(const QString& label, QWidget* parent = nullptr);

    // The position from the motor test; not applied under the operator's hand.
    void setPosition(double position, bool enabled);
    DeadManSlider* slider() const { return _slider; }
    QString percentText() const;
    QString label() const { return _label; }

  signals:
    void moved(double value);
    // Let go above 0: the slider is back at 0 and the output should stop.
    void released();

  private:
    QString _label;
    QLabel* _percent;
    DeadManSlider* _slider;
    bool _applying = false;
    bool _enabled = false;
};

// Asks before the sliders may spin motors; "取消" (focused) or closing answers no.
class PropsOffDialog : public QDialog {
    Q_OBJECT
  public:
    PropsOffDialog(bool arduPilot, QWidget* parent = nullptr);
    QPushButton* confirmButton() const { return _confirm; }
    QPushButton* cancelButton() const { return _cancel; }
    QString text() const;

  private:
    QLabel* _text;
    QPushButton* _confirm;
    QPushButton* _cancel;
};

// "Actuator Testing": the switch that enables the sliders (after the propellers-removed
// confirmation), the notes on arming, blocking edits, refusals and failures, one slider per
// motor (on PX4 first "All Motors") and "全部停止". It drives the motor-test holder and follows
// its state; the holder must outlive it.
class ActuatorTestingPanel : public QWidget {
    Q_OBJECT
  public:
    ActuatorTestingPanel(ActuatorTestBloc& test, std::vector<MotorGeometry> motors,
                         std::optional<QString> blockingNote, QWidget* parent = nullptr);
    ~ActuatorTestingPanel() override;

    QWidget* enableSwitch() const { return _switch; }
    bool switchOn() const;
    QString switchText() const;
    // The red, amber and grey notes shown, top to bottom.
    QStringList notes() const;
    QList<TestSlider*> sliders() const { return _sliders; }
    TestSlider* slider(const QString& label) const;
    QToolButton* stopAllButton() const { return _stopAll; }
    // The confirmation while it is open.
    PropsOffDialog* confirmDialog() const { return _confirm; }

  private:
    void render(const ActuatorTestState& state);
    void switchClicked();

    ActuatorTestBloc& _test;
    std::vector<MotorGeometry> _motors;
    std::optional<QString> _blockingNote;
    bool _arduPilot;
    QWidget* _switch;
    QLabel* _switchText;
    QLabel* _armedNote;
    QLabel* _blockingLabel;
    QLabel* _refusalNote;
    QLabel* _failureNote;
    QList<TestSlider*> _sliders;
    QToolButton* _stopAll;
    QPointer<PropsOffDialog> _confirm;
    ActuatorTestState _state;
    Subscription _subscription;
};

// The refusal and failure notes of the motor test.
QString actuatorRefusalText(ActuatorTestOutcome outcome, bool arduPilot);
QString actuatorFailureText(const Failure& failure);

}  // namespace kestrix
