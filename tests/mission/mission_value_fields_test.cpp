// The sidebar's edit fields: what they show for a model value, what typing keeps, what they
// report on commit and on every edit, and their range errors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "mission/mission_altitude_field.h"
#include "mission/mission_camera_fields.h"
#include "mission/mission_field_look.h"
#include "mission/mission_slider_field.h"
#include "mission/mission_speed_field.h"

namespace kestrix {
namespace {

// A shown window holding the field, so focus and Enter behave as on screen.
template <typename Field>
struct Shown {
    // Must be declared before the field, whose initialiser passes the window's address as parent.
    // As the Qt parent, the window also deletes the field, so the raw pointer needs no delete.
    QWidget window;
    Field* field;
    // The parent is passed last, so a field type fits here when its constructor takes its own
    // arguments first and ends with the parent.
    template <typename... Args>
    explicit Shown(Args&&... args) : field(new Field(std::forward<Args>(args)..., &window)) {
        window.resize(300, 200);
        field->setGeometry(0, 0, 300, 120);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window, so the tests must not type before this. EXPECT is
        // used because gtest's fatal assertions cannot stand in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// Replaces the text by key events, not by setText, so that the box filters and reports character
// by character as it does for a user. Enter is left to the caller, because typing and committing
// have different effects in the slider and speed fields.
void typeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// The values are label, minimum, maximum, unit and number of decimals.
MissionSliderField::Options holdOptions() { return {QStringLiteral("停留"), 0, 600, QStringLiteral("秒"), 0}; }

TEST(MissionSliderField, AnOutOfRangeModelValueShowsTheRangeAndIsPutBackOnACommitOutOfRange) {
    Shown<MissionSliderField> s(holdOptions());
    // The spy is in place before setValue, so the zero count further down also shows that a value
    // coming from the model is not reported back.
    QSignalSpy changed(s.field, &MissionSliderField::changed);
    s.field->setValue(700);
    EXPECT_EQ(s.field->text(), "700");
    EXPECT_EQ(s.field->errorText(), "須在 0–600");
    EXPECT_TRUE(s.field->box()->hasError());
    // The text keeps the model's 700 and marks it as an error, while the thumb stops at the end of
    // its range, 600.
    EXPECT_DOUBLE_EQ(s.field->thumbValue(), 600);

    typeInto(s.field->box(), "650");
    QTest::keyClick(s.field->box(), Qt::Key_Return);
    // A refused commit goes back to the model value, even though 700 is itself out of range. It is
    // not clamped to 600.
    EXPECT_EQ(s.field->text(), "700");
    EXPECT_EQ(changed.count(), 0);

    // An in-range value is rounded to the field's digits and reported.
    typeInto(s.field->box(), "12");
    QTest::keyClick(s.field->box(), Qt::Key_Return);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed.first().at(0).toDouble(), 12.0);
}

TEST(MissionSliderField, TypingKeepsOnlyWhatThePatternAllows) {
    struct Case {
        MissionSliderField::Options options;
        QString typed;
        QString kept;
    };
    // Which characters are kept depends on the options. A minus is dropped when the minimum is 0,
    // and a point is dropped when there are no decimals, so 4.5 becomes 45. Surplus decimals are
    // refused as they are typed, not rounded: 25.55 stays at 25.5.
    const Case cases[] = {
        {{QStringLiteral("偏航"), -180, 180, QStringLiteral("度"), 1}, "-12.34", "-12.3"},
        {{QStringLiteral("停留"), 0, 600, QStringLiteral("秒"), 0}, "-5", "5"},
        {{QStringLiteral("停留"), 0, 600, QStringLiteral("秒"), 0}, "4.5", "45"},
        {{QStringLiteral("距離"), 0.1, 1000, QStringLiteral("m"), 1}, "25.55", "25.5"},
    };
    for (const Case& c : cases) {
        Shown<MissionSliderField> s(c.options);
        typeInto(s.field->box(), c.typed);
        EXPECT_EQ(s.field->text(), c.kept) << c.typed.toStdString();
    }
}

TEST(MissionSliderField, YawReportsOneDecimalAndDistanceBelowItsMinimumIsPutBack) {
    Shown<MissionSliderField> yaw(MissionSliderField::Options{QStringLiteral("偏航"), -180, 180, QStringLiteral("度"), 1, true});
    yaw.field->setValue(0);
    QSignalSpy yawChanged(yaw.field, &MissionSliderField::changed);
    typeInto(yaw.field->box(), "-12.3");
    QTest::keyClick(yaw.field->box(), Qt::Key_Return);
    ASSERT_EQ(yawChanged.count(), 1);
    EXPECT_DOUBLE_EQ(yawChanged.first().at(0).toDouble(), -12.3);

    Shown<MissionSliderField> distance(MissionSliderField::Options{QStringLiteral("距離"), 0.1, 1000, QStringLiteral("m"), 1});
    distance.field->setValue(25);
    QSignalSpy distanceChanged(distance.field, &MissionSliderField::changed);
    // 0.0 fits the typing pattern but lies below the minimum of 0.1, so the range is enforced at
    // commit. The old 25 then comes back with one decimal, as 25.0.
    typeInto(distance.field->box(), "0.0");
    QTest::keyClick(distance.field->box(), Qt::Key_Return);
    EXPECT_EQ(distance.field->text(), "25.0");
    EXPECT_EQ(distanceChanged.count(), 0);
}

TEST(MissionSliderField, ADisabledFieldShowsItsValueWithoutErrorAndPutsItsTextBack) {
    Shown<MissionSliderField> s(MissionSliderField::Options{QStringLiteral("延遲"), 1, 3600, QStringLiteral("秒"), 0, true});
    s.field->setFieldEnabled(false);
    s.field->setValue(5);
    QSignalSpy changed(s.field, &MissionSliderField::changed);
    QSignalSpy enabled(s.field, &MissionSliderField::enabledChanged);
    EXPECT_EQ(s.field->text(), "5");
    EXPECT_EQ(s.field->errorText(), "");
    EXPECT_FALSE(s.field->box()->isEnabled());
    // The text is set and the signal sent by hand, since a disabled box takes neither keys nor
    // focus. 99 lies within 1 to 3600, so it is the disabled state, not the range, that stops the
    // commit.
    s.field->box()->setText("99");
    emit s.field->box()->focusLost();
    EXPECT_EQ(s.field->text(), "5");
    EXPECT_EQ(changed.count(), 0);
    // The box reports the wish and keeps showing what it is given.
    QTest::mouseClick(s.field->onOffBox(), Qt::LeftButton, {}, QPoint(7, s.field->onOffBox()->height() / 2));
    ASSERT_EQ(enabled.count(), 1);
    EXPECT_TRUE(enabled.first().at(0).toBool());
    EXPECT_FALSE(s.field->onOffBox()->isChecked());
}

TEST(MissionSliderField, ADragReportsOnlyOnReleaseAndWritesTheWholeNumber) {
    Shown<MissionSliderField> s(MissionSliderField::Options{QStringLiteral("延遲"), 1, 3600, QStringLiteral("秒"), 0, true});
    s.field->setValue(5);
    QSignalSpy changed(s.field, &MissionSliderField::changed);
    QSlider* slider = s.field->slider();
    // Marks the handle as held, so the move that follows counts as a drag and not as a finished
    // change.
    slider->setSliderDown(true);
    slider->setSliderPosition(5000);  // half way: 1800.5
    // While the handle is held the moving value is available from dragValue alone. The text stays
    // at 5 and nothing is reported.
    EXPECT_TRUE(s.field->dragValue().has_value());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(s.field->text(), "5");
    slider->setSliderDown(false);
    ASSERT_EQ(changed.count(), 1);
    // Halfway between 1 and 3600 is 1800.5, which a field without decimals rounds to 1801. The
    // reported number and the text must agree.
    EXPECT_DOUBLE_EQ(changed.first().at(0).toDouble(), 1801.0);
    EXPECT_EQ(s.field->text(), "1801");
    EXPECT_FALSE(s.field->dragValue().has_value());
}

TEST(MissionSliderField, AGrooveClickAndTheKeysReportWhereTheThumbGoes) {
    Shown<MissionSliderField> s(holdOptions());
    s.field->setValue(100);
    QSignalSpy changed(s.field, &MissionSliderField::changed);
    QSlider* slider = s.field->slider();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_End);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), 600.0);
    // The text already shows the reported 600, although setValue has not been called with it.
    EXPECT_EQ(s.field->text(), "600");
    // The model keeps 100 (it may refuse): the thumb goes back to it.
    EXPECT_NEAR(s.field->thumbValue(), 100.0, 0.1);

    QTest::keyClick(slider, Qt::Key_Home);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), 0.0);

    // A click on the groove right of the thumb: a page towards it.
    const QPoint right(slider->width() - 3, slider->height() / 2);
    QTest::mouseClick(slider, Qt::LeftButton, {}, right);
    ASSERT_EQ(changed.count(), 3);
    // The thumb had returned to 100, so the click starts from there. How far a page goes is left
    // open: the test asks for a larger value and for a text that matches it.
    EXPECT_GT(changed.last().at(0).toDouble(), 100.0);
    EXPECT_EQ(s.field->text(), s.field->format(changed.last().at(0).toDouble()));
    EXPECT_FALSE(s.field->dragValue().has_value());
}

TEST(MissionSpeedField, KeepsOneDecimalCommitsAboveZeroAndReadsKilometresPerHour) {
    Shown<MissionSpeedField> s;
    s.field->setValues(true, 5.0);
    QSignalSpy speed(s.field, &MissionSpeedField::speedChanged);
    EXPECT_EQ(s.field->text(), "5.0");

    typeInto(s.field->box(), "12.34");
    EXPECT_EQ(s.field->text(), "12.3");
    typeInto(s.field->box(), "0");
    QTest::keyClick(s.field->box(), Qt::Key_Return);
    // The 12.3 typed earlier was never committed, so the refused 0 falls back to the model's 5.0
    // and not to 12.3.
    EXPECT_EQ(s.field->text(), "5.0");
    EXPECT_EQ(speed.count(), 0);

    typeInto(s.field->box(), "8.2");
    QTest::keyClick(s.field->box(), Qt::Key_Return);
    ASSERT_EQ(speed.count(), 1);
    EXPECT_DOUBLE_EQ(speed.first().at(0).toDouble(), 8.2);
    EXPECT_EQ(s.field->text(), "8.2");
    // Hands the committed speed back as the model would. The readout is then 8.2 m/s times 3.6,
    // which is 29.52 and is shown as 29.5.
    s.field->setValues(true, 8.2);
    EXPECT_EQ(s.field->readout(), "29.5 km/h");

    // Off: no readout and the box is closed; a zero speed in the model is an error only while on.
    s.field->setValues(false, 0.0);
    EXPECT_EQ(s.field->readout(), "");
    EXPECT_FALSE(s.field->box()->isEnabled());
    EXPECT_EQ(s.field->errorText(), "");
    // The same zero as above, now switched on, which is what turns it into an error.
    s.field->setValues(true, 0.0);
    EXPECT_EQ(s.field->errorText(), "須大於 0");
}

TEST(MissionAltitudeField, LandingTakesZeroAndNegativesOtherRowsOnlyPositiveWholeMetres) {
    Shown<MissionAltitudeField> landing;
    landing.field->setAllowNonPositive(true);
    landing.field->setValue(0);
    QSignalSpy landingChanged(landing.field, &MissionAltitudeField::changed);
    EXPECT_EQ(landing.field->text(), "0");
    // This field reports while typing, without Enter. The tests therefore look at the last report
    // and not at a count, as earlier keystrokes may have reported too.
    typeInto(landing.field->box(), "-5");
    ASSERT_FALSE(landingChanged.isEmpty());
    EXPECT_DOUBLE_EQ(landingChanged.last().at(0).toDouble(), -5.0);
    typeInto(landing.field->box(), "0");
    EXPECT_DOUBLE_EQ(landingChanged.last().at(0).toDouble(), 0.0);

    Shown<MissionAltitudeField> waypoint;
    waypoint.field->setValue(30);
    QSignalSpy changed(waypoint.field, &MissionAltitudeField::changed);
    typeInto(waypoint.field->box(), "0");
    // A typed 0 is neither reported nor marked here. The error text follows the model value, which
    // is still 30.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(waypoint.field->errorText(), "");
    typeInto(waypoint.field->box(), "-4.5");  // only the digits remain
    EXPECT_EQ(waypoint.field->text(), "45");
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), 45.0);

    waypoint.field->setValue(0);
    // A waypoint with a model value of 0 shows an empty box and the error, whereas the landing row
    // above shows 0 as an ordinary value.
    EXPECT_EQ(waypoint.field->text(), "");
    EXPECT_EQ(waypoint.field->errorText(), "須大於 0");
    waypoint.field->setValue(12.5);  // rounded half away from zero
    EXPECT_EQ(waypoint.field->text(), "13");
}

TEST(MissionCameraFields, GimbalPitchIsShownTheOtherWayUp) {
    Shown<MissionCameraFields> s;
    CameraSettings settings;
    settings.setGimbal = true;
    // The model counts downward pitch as negative and the box shows it as positive: -45 is shown
    // as 45, and a typed 30 is reported as -30.
    settings.gimbalPitchDeg = -45;
    s.field->setSettings(settings);
    EXPECT_EQ(s.field->pitchField()->text(), "45");
    QSignalSpy changed(s.field, &MissionCameraFields::changed);
    typeInto(s.field->pitchField()->box(), "30");
    QTest::keyClick(s.field->pitchField()->box(), Qt::Key_Return);
    ASSERT_EQ(changed.count(), 1);
    // The signal carries the whole settings object, so the fields that were not edited, such as
    // setGimbal, must come through unchanged.
    const auto reported = changed.first().at(0).value<CameraSettings>();
    EXPECT_DOUBLE_EQ(reported.gimbalPitchDeg, -30);
    EXPECT_TRUE(reported.setGimbal);

    Shown<MissionCameraFields> level;
    // Turning the sign round must not leave a minus in front of zero in the box.
    settings.gimbalPitchDeg = -0.0;
    level.field->setSettings(settings);
    EXPECT_EQ(level.field->pitchField()->text(), "0");
    // The interval field belongs to timed photos only.
    EXPECT_TRUE(s.field->intervalField()->isHidden() || !s.field->intervalField()->isVisibleTo(s.field));
    settings.action = CameraAction::takePhotosByTime;
    s.field->setSettings(settings);
    // isVisibleTo asks about visibility relative to the camera field, so the result does not
    // depend on the window being on screen.
    EXPECT_TRUE(s.field->intervalField()->isVisibleTo(s.field));
    EXPECT_FALSE(s.field->distanceField()->isVisibleTo(s.field));
}

}  // namespace
}  // namespace kestrix
