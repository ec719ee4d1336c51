#pragma once

#include <QWidget>

#include "mission/camera_settings.h"

class QCheckBox;
class QLabel;

namespace kestrix {

class MissionDropdownField;
class MissionSliderField;

// The camera and gimbal settings of one point. Every control reports a copy of the settings
// with one field changed; the plan decides whether the copy is valid.
class MissionCameraFields : public QWidget {
    Q_OBJECT

  public:
    explicit MissionCameraFields(QWidget* parent = nullptr);

    void setSettings(const CameraSettings& settings);
    const CameraSettings& settings() const { return _settings; }

    MissionDropdownField* actionField() const { return _action; }
    MissionSliderField* intervalField() const { return _interval; }
    MissionSliderField* distanceField() const { return _distance; }
    QCheckBox* modeBox() const { return _modeBox; }
    MissionDropdownField* modeField() const { return _mode; }
    QCheckBox* gimbalBox() const { return _gimbalBox; }
    MissionSliderField* pitchField() const { return _pitch; }
    MissionSliderField* gimbalYawField() const { return _gimbalYaw; }

  signals:
    void changed(const CameraSettings& settings);

  private:
    void refresh();

    CameraSettings _settings;
    MissionDropdownField* _action;
    QWidget* _intervalRow;
    MissionSliderField* _interval;
    QWidget* _distanceRow;
    MissionSliderField* _distance;
    QCheckBox* _modeBox;
    MissionDropdownField* _mode;
    QCheckBox* _gimbalBox;
    QLabel* _gimbalCaption;
    QLabel* _gimbalHint;
    MissionSliderField* _pitch;
    MissionSliderField* _gimbalYaw;
};

}  // namespace kestrix
