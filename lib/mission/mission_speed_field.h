#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace kestrix {

class MissionFieldCaption;
class MissionNumberBox;

// Speed in m/s with one decimal, switched by its own on/off box, with a km/h readout while on.
// The box commits when the edit ends (Enter or leaving it).
class MissionSpeedField : public QWidget {
    Q_OBJECT

  public:
    explicit MissionSpeedField(QWidget* parent = nullptr);

    void setValues(bool useSpeed, double speedMps);

    QString text() const;
    QString errorText() const;
    // Empty while the speed is off.
    QString readout() const;
    MissionNumberBox* box() const { return _box; }
    QCheckBox* onOffBox() const { return _onOff; }

  signals:
    void useSpeedChanged(bool useSpeed);
    void speedChanged(double speedMps);

  private:
    void commit();
    void refresh();

    bool _useSpeed = false;
    double _speedMps = 5.0;
    bool _shown = false;
    QCheckBox* _onOff;
    MissionFieldCaption* _caption = nullptr;
    MissionNumberBox* _box;
    QLabel* _readout;
    QLabel* _error;
};

}  // namespace kestrix
