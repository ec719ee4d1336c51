/*
 * Edits the camera and gimbal settings of one point without ever changing them itself. Each
 * control emits changed with a copy of _settings in which one field differs; _settings moves on
 * only when the owner calls setSettings, which redraws the controls through refresh. An owner that
 * turns an edit down can call setSettings with the old value to put the controls back. Conversions
 * between what is shown and what is stored, such as the sign of the pitch, therefore have to match
 * in the constructor's handlers and in refresh.
 */
#include "mission/mission_camera_fields.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "mission/mission_dropdown_field.h"
#include "mission/mission_field_look.h"
#include "mission/mission_slider_field.h"

namespace kestrix {

namespace {

// A field below a small gap, shown and hidden together.
QWidget* gapped(QWidget* field, int gap, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, gap, 0, 0);
    column->setSpacing(0);
    // The interval and distance fields are created without a parent; from here on the holder owns
    // them.
    field->setParent(holder);
    column->addWidget(field);
    return holder;
}

}  // namespace

// The dropdown entries carry the enum values as integers, which the handlers cast back, so an
// entry's place in the list does not matter. The pitch limits 0 and 90 become 0 and -90 once the
// sign is turned, the same range isValid accepts, and the yaw limits match its range directly.
MissionCameraFields::MissionCameraFields(QWidget* parent)
    : QWidget(parent),
      _action(new MissionDropdownField(QStringLiteral("動作"),
                                       {{int(CameraAction::none), QStringLiteral("不變更")},
                                        {int(CameraAction::takePhoto), QStringLiteral("拍一張照片")},
                                        {int(CameraAction::takePhotosByTime), QStringLiteral("定時拍照")},
                                        {int(CameraAction::takePhotosByDistance), QStringLiteral("定距拍照")},
                                        {int(CameraAction::stopTakingPhotos), QStringLiteral("停止拍照")},
                                        {int(CameraAction::startVideo), QStringLiteral("開始錄影")},
                                        {int(CameraAction::stopVideo), QStringLiteral("停止錄影")}},
                                       this)),
      _interval(new MissionSliderField({QStringLiteral("間隔"), 1, 60, QStringLiteral("秒"), 0})),
      _distance(new MissionSliderField({QStringLiteral("距離"), 0.1, 1000, QStringLiteral("m"), 1})),
      _modeBox(makeMissionOnOffBox(this)),
      _mode(new MissionDropdownField(QStringLiteral("模式"),
                                     {{int(CameraMode::photo), QStringLiteral("照片")},
                                      {int(CameraMode::video), QStringLiteral("影片")},
                                      {int(CameraMode::survey), QStringLiteral("測繪")}},
                                     this)),
      _gimbalBox(makeMissionOnOffBox(this)),
      _gimbalCaption(new QLabel(QStringLiteral("雲台"), this)),
      _gimbalHint(new QLabel(QStringLiteral("俯仰 0 水平、90 垂直向下"), this)),
      _pitch(new MissionSliderField({QStringLiteral("俯仰"), 0, 90, QStringLiteral("度"), 0}, this)),
      _gimbalYaw(new MissionSliderField({QStringLiteral("偏航"), -180, 180, QStringLiteral("度"), 0}, this)) {
    setObjectName(QStringLiteral("mission-camera-fields"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_action);
    // The rows are kept so that refresh can hide the gap together with the field; hiding the field
    // alone would leave 6 empty pixels.
    _intervalRow = gapped(_interval, 6, this);
    _distanceRow = gapped(_distance, 6, this);
    column->addWidget(_intervalRow);
    column->addWidget(_distanceRow);
    column->addSpacing(8);
    auto* modeLine = new QHBoxLayout;
    modeLine->setSpacing(4);
    modeLine->addWidget(_modeBox);
    modeLine->addWidget(_mode, 1);
    column->addLayout(modeLine);
    column->addSpacing(8);
    auto* gimbalLine = new QHBoxLayout;
    gimbalLine->setSpacing(0);
    gimbalLine->addWidget(_gimbalBox);
    gimbalLine->addSpacing(4);
    QFont captionFont = _gimbalCaption->font();
    captionFont.setPixelSize(13);
    _gimbalCaption->setFont(captionFont);
    gimbalLine->addWidget(_gimbalCaption);
    gimbalLine->addSpacing(8);
    QFont hintFont = _gimbalHint->font();
    hintFont.setPixelSize(10);
    _gimbalHint->setFont(hintFont);
    gimbalLine->addWidget(_gimbalHint, 1);
    column->addLayout(gimbalLine);
    column->addWidget(_pitch);
    column->addSpacing(4);
    column->addWidget(_gimbalYaw);

    connect(_action, &MissionDropdownField::changed, this, [this](int action) {
        // Only the action changes. The interval and distance stay in the settings, so going from
        // timed photos to another action and back finds the same interval again.
        emit changed(_settings.copyWith({.action = static_cast<CameraAction>(action)}));
    });
    connect(_interval, &MissionSliderField::changed, this,
            [this](double v) { emit changed(_settings.copyWith({.photoIntervalS = v})); });
    connect(_distance, &MissionSliderField::changed, this,
            [this](double v) { emit changed(_settings.copyWith({.photoDistanceM = v})); });
    // By the time clicked arrives, the box has already flipped. It is first put back to the stored
    // flag, so it shows the new state only if the owner accepts it. This must come before the
    // emit: an owner may call setSettings at once, and putting the box back afterwards would undo
    // what refresh had just drawn.
    connect(_modeBox, &QCheckBox::clicked, this, [this](bool on) {
        const QSignalBlocker block(_modeBox);
        _modeBox->setChecked(_settings.setMode);
        emit changed(_settings.copyWith({.setMode = on}));
    });
    connect(_mode, &MissionDropdownField::changed, this,
            [this](int mode) { emit changed(_settings.copyWith({.mode = static_cast<CameraMode>(mode)})); });
    // The same order as for the mode box. Only the flag changes, so clearing the box keeps both
    // angles for when it is ticked again.
    connect(_gimbalBox, &QCheckBox::clicked, this, [this](bool on) {
        const QSignalBlocker block(_gimbalBox);
        _gimbalBox->setChecked(_settings.setGimbal);
        emit changed(_settings.copyWith({.setGimbal = on}));
    });
    // The model's pitch runs from 0 (level) down to -90; the field shows it the other way up.
    connect(_pitch, &MissionSliderField::changed, this,
            [this](double v) { emit changed(_settings.copyWith({.gimbalPitchDeg = -v})); });
    connect(_gimbalYaw, &MissionSliderField::changed, this,
            [this](double v) { emit changed(_settings.copyWith({.gimbalYawDeg = v})); });
    refresh();
}

void MissionCameraFields::setSettings(const CameraSettings& settings) {
    _settings = settings;
    refresh();
}

void MissionCameraFields::refresh() {
    // Values are written to all the fields, even those hidden or disabled, so a row that appears
    // after a change of action already holds the stored number.
    _action->setValue(int(_settings.action));
    _intervalRow->setVisible(_settings.action == CameraAction::takePhotosByTime);
    _distanceRow->setVisible(_settings.action == CameraAction::takePhotosByDistance);
    _interval->setValue(_settings.photoIntervalS);
    _distance->setValue(_settings.photoDistanceM);
    {
        // Redrawing the box must not look like an operation of it, so its signals are held back
        // while the flag is copied in.
        const QSignalBlocker block(_modeBox);
        _modeBox->setChecked(_settings.setMode);
    }
    _mode->setValue(int(_settings.mode));
    // When the flag is off the mode is still shown, but greyed out by being disabled, since
    // cameraItemsOf writes no mode item then.
    _mode->setFieldEnabled(_settings.setMode);
    {
        const QSignalBlocker block(_gimbalBox);
        _gimbalBox->setChecked(_settings.setGimbal);
    }
    // The caption and hint are plain labels, so their dimming is done by hand through the alpha in
    // their colours: 255 * 0.9 rounds to 230 when the gimbal is set, 255 * 0.45 to 115 when it is
    // not.
    const int alpha = qRound(255 * (_settings.setGimbal ? 0.9 : 0.45));
    _gimbalCaption->setStyleSheet(QStringLiteral("color: rgba(255,255,255,%1); background: transparent;").arg(alpha));
    _gimbalHint->setStyleSheet(
        QStringLiteral("color: rgba(139,175,201,%1); background: transparent;").arg(alpha));
    // -0.0 for a level gimbal: the field writes it without a sign.
    _pitch->setValue(-_settings.gimbalPitchDeg);
    // Both angles follow the one flag, because they travel together in a single gimbal item.
    _pitch->setFieldEnabled(_settings.setGimbal);
    _gimbalYaw->setValue(_settings.gimbalYawDeg);
    _gimbalYaw->setFieldEnabled(_settings.setGimbal);
}

}  // namespace kestrix
