/*
 * Exercises the widgets that change a gain: the stepper, its write status line, the clipboard and
 * the unlock panel. Each test pushes a view into a widget with setView or setStatus, clicks child
 * buttons found by object name, and compares the writes that reach a recording sink. The widgets
 * never change their own value: a click only asks for a write, and the shown value moves with the
 * next setView. The last test puts the widgets on one narrow page, saves pictures and checks that
 * a button still fits.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/slide_to_confirm.h"
#include "screenshot_support.h"
#include "tuning/controls/tuning_clipboard.h"
#include "tuning/controls/tuning_controls.h"
#include "tuning/controls/tuning_gain_stepper.h"
#include "vehicle_setup/tuning_config/tuning_tables.h"
#include "tuning/controls/tuning_unlock_panel.h"
#include "tuning/controls/tuning_write_status_line.h"

namespace kestrix {
namespace {

const QString K = QStringLiteral("MC_ROLLRATE_K");  // 0.3..3 in steps of 0.05
const QString D = QStringLiteral("MC_ROLLRATE_D");

// The lookup result is dereferenced as it comes, so name must be in the PID table.
TuningGain gain(const QString& name) { return *pidTuningGain(name); }

// Passes the map's size for both counts and marks the sync complete, so {K, 1.0} becomes a fully
// loaded set of one parameter.
ParameterSet paramsOf(const ParameterValues& values) {
    return ParameterSet(values, {}, static_cast<int>(values.size()), static_cast<int>(values.size()),
                        ParameterSyncStatus::complete);
}

// The roll-rate gains of the PX4 table.
QList<TuningGain> pidTuningAxis() { return tuningSpec(TuningController::rate).axis(TuningAxis::roll).gains; }

// Records the requested writes in call order, duplicates included. The sink captures this, so a
// Writes object has to outlive the widgets that hold its sink; the tests declare it first for that
// reason.
struct Writes {
    std::vector<std::pair<QString, double>> list;
    TuningGainWrite sink() {
        return [this](const QString& name, double value) { list.emplace_back(name, value); };
    }
};

// Finds a descendant at any depth by its object name. The check is a non-fatal EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value; the key is printed to
// tell which widget was not found.
template <typename W>
W* child(QWidget& parent, const QString& key) {
    auto* found = parent.findChild<W*>(key);
    EXPECT_NE(found, nullptr) << key.toStdString();
    return found;
}

// A tunable view with no write in progress and no previous value. Tests that need a status, a
// failure or an undo target set those fields on the copy they get.
TuningGainView live(double value) {
    TuningGainView view;
    view.value = value;
    view.canTune = true;
    return view;
}

TEST(TuningGainStepperTest, StepsAroundTheValueAndEmptyCellsBeyondTheRange) {
    Writes writes;
    TuningGainStepper stepper(gain(K), writes.sink());
    stepper.setView(live(1.0));
    // The second dash is the minus sign of the offset: "--2" is the cell two steps down, 1.0 - 2 *
    // 0.05 = 0.90, while "-2" is the cell two steps up.
    EXPECT_EQ(child<QPushButton>(stepper, QStringLiteral("tuning-step-%1--2").arg(K))->text(), QStringLiteral("0.90"));
    QTest::mouseClick(child<QPushButton>(stepper, QStringLiteral("tuning-step-%1-2").arg(K)), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(stepper, QStringLiteral("tuning-dec-") + K), Qt::LeftButton);
    // Both clicks count from the view's 1.0: two steps up give 1.1, and one step down gives 0.95,
    // not 1.05. The doubles are compared exactly, so the stepper has to produce the same value as
    // the literal, without leftover rounding.
    EXPECT_EQ(writes.list, (std::vector<std::pair<QString, double>>{{K, 1.1}, {K, 0.95}}));

    // One step up from 2.95 lands on the maximum of 3 and stays allowed; two steps would be 3.05,
    // so that cell is empty. At 3.0 even one step is out of range.
    stepper.setView(live(2.95));
    auto* inc = child<QPushButton>(stepper, QStringLiteral("tuning-inc-") + K);
    EXPECT_TRUE(inc->isEnabled());
    EXPECT_TRUE(child<QPushButton>(stepper, QStringLiteral("tuning-step-%1-2").arg(K))->text().isEmpty());
    stepper.setView(live(3.0));
    EXPECT_FALSE(inc->isEnabled());
    EXPECT_FALSE(child<QPushButton>(stepper, QStringLiteral("tuning-step-%1-1").arg(K))->isEnabled());
}

TEST(TuningGainStepperTest, SendingOrLockedDisablesWritesAndAMissingGainShowsTheNote) {
    Writes writes;
    TuningGainStepper stepper(gain(K), writes.sink());
    // isVisible() is true only for widgets whose parents are shown too, and the checks at the end
    // rely on it.
    stepper.show();
    TuningGainView sending = live(1.0);
    sending.status = ParameterWriteStatus::sending;
    // With a previous value there is something to undo, so the empty list below shows that sending
    // is what blocks the undo button.
    sending.previous = 0.8;
    stepper.setView(sending);
    QTest::mouseClick(child<QPushButton>(stepper, QStringLiteral("tuning-inc-") + K), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(stepper, QStringLiteral("tuning-undo-") + K), Qt::LeftButton);
    EXPECT_TRUE(writes.list.empty());
    EXPECT_EQ(child<QLabel>(stepper, QStringLiteral("tuning-status-") + K)->text(), QStringLiteral("已送出，等待飛控確認…"));

    TuningGainView confirmed = live(1.0);
    confirmed.status = ParameterWriteStatus::confirmed;
    confirmed.previous = 0.8;
    stepper.setView(confirmed);
    QTest::mouseClick(child<QPushButton>(stepper, QStringLiteral("tuning-undo-") + K), Qt::LeftButton);
    EXPECT_EQ(writes.list, (std::vector<std::pair<QString, double>>{{K, 0.8}}));

    // The same confirmed view with only canTune changed, so the lock alone must account for the
    // disabled cell.
    TuningGainView locked = confirmed;
    locked.canTune = false;
    stepper.setView(locked);
    EXPECT_FALSE(child<QPushButton>(stepper, QStringLiteral("tuning-step-%1-1").arg(K))->isEnabled());

    // A view without a value stands for a gain the vehicle does not report: the buttons hide and
    // the note takes their place.
    stepper.setView({});
    EXPECT_FALSE(child<QPushButton>(stepper, QStringLiteral("tuning-inc-") + K)->isVisible());
    const auto labels = stepper.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->isVisible() && l->text() == QStringLiteral("這架載具沒有回報此參數。");
    }));
}

TEST(TuningWriteStatusLineTest, AFailedGainShowsItsOwnReason) {
    TuningWriteStatusLine k(K);
    TuningWriteStatusLine d(D);
    k.setStatus(ParameterWriteStatus::failed, Failure::invalidInput(K + QStringLiteral(" out of tuning range")));
    // Without a failure the line falls back to saying that the flight controller did not confirm;
    // with one, as for k, it gives that failure's reason between the same opening and ending.
    d.setStatus(ParameterWriteStatus::failed, std::nullopt);
    EXPECT_TRUE(k.text().startsWith(QStringLiteral("寫入失敗：")));
    EXPECT_TRUE(k.text().endsWith(QStringLiteral("，飛控維持原值")));
    EXPECT_NE(k.text(), d.text());
    EXPECT_EQ(d.text(), QStringLiteral("寫入失敗：飛控沒有確認，飛控維持原值"));
    k.setStatus(ParameterWriteStatus::confirmed, std::nullopt);
    EXPECT_EQ(k.text(), QStringLiteral("飛控已確認"));
}

TEST(TuningClipboardTest, SavesWhatTheVehicleHasAndRestoresInTableOrder) {
    Writes writes;
    QMap<QString, double> saved;
    const QList<TuningGain> gains = pidTuningAxis();
    TuningClipboard clipboard(gains, QStringLiteral("Clipboard Values:"), QStringLiteral("Save To Clipboard"),
                              QStringLiteral("Restore From Clipboard"),
                              [&](const QMap<QString, double>& values) { saved = values; }, writes.sink());
    ParameterValues values{{K, 1.0}};
    const ParameterSet params = paramsOf(values);
    // The clipboard holds D and a gain of another axis, while the vehicle reports only K. The last
    // argument is whether tuning is allowed.
    clipboard.setView({{D, 0.004}, {QStringLiteral("MPC_XY_P"), 0.9}}, params, false);
    auto* save = child<TuningGreyButton>(clipboard, QStringLiteral("tuning-save-clipboard"));
    auto* restore = child<TuningGreyButton>(clipboard, QStringLiteral("tuning-restore-clipboard"));
    EXPECT_FALSE(restore->hasAction());  // tuning locked; saving stays possible
    save->click();
    // Saving reads the vehicle's parameters, not the old clipboard: K is taken with its current
    // 1.0, and D is left out because params has no value for it.
    EXPECT_EQ(saved, (QMap<QString, double>{{K, 1.0}}));

    clipboard.setView({{D, 0.004}, {K, 1.2}}, params, true);
    restore->click();
    // A QMap iterates by key, which would put D before K. Getting K first shows that restore
    // follows the gain table instead. D is written although params lacks it.
    EXPECT_EQ(writes.list, (std::vector<std::pair<QString, double>>{{K, 1.2}, {D, 0.004}}));
    EXPECT_EQ(child<QWidget>(clipboard, QStringLiteral("tuning-clipboard-") + D)->findChildren<QLabel*>().last()->text(),
              QStringLiteral("0.0040"));
}

TEST(TuningUnlockTest, UnlockValuesCoverBothTablesAndTheSlideAsks) {
    ParameterValues values{{K, 1.0}, {QStringLiteral("ATC_RAT_RLL_P"), 0.135}, {QStringLiteral("OTHER"), 1}};
    // K comes from the PX4 table and ATC_RAT_RLL_P from the ArduCopter one; OTHER is in neither
    // and is dropped.
    EXPECT_EQ(tuningUnlockValues(paramsOf(values)),
              (QMap<QString, double>{{K, 1.0}, {QStringLiteral("ATC_RAT_RLL_P"), 0.135}}));
    int unlocks = 0;
    int locks = 0;
    TuningUnlockPanel panel([&] { ++unlocks; }, [&] { ++locks; });
    panel.resize(360, 160);
    panel.show();
    // No setView has been called yet, so this is the panel's starting state: locked, with the
    // slide on offer.
    EXPECT_TRUE(child<SlideToConfirm>(panel, QStringLiteral("tuning-unlock"))->isVisible());
    panel.setView(true, true);
    child<QPushButton>(panel, QStringLiteral("tuning-lock"))->click();
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(unlocks, 0);
}

TEST(TuningGainControlsScreenshot, AsTheOperatorSeesThem) {
    test::DarkTheme theme;
    Writes writes;
    QWidget page;
    page.setStyleSheet(QStringLiteral("background: #1E1E1E;"));
    page.resize(400, 640);
    auto* column = new QVBoxLayout(&page);
    auto* unlock = new TuningUnlockPanel([] {}, [] {});
    unlock->setView(true, false);
    column->addWidget(unlock);
    auto* k = new TuningGainStepper(gain(K), writes.sink());
    TuningGainView kView = live(1.0);
    // Three states side by side: K failed with a reason and an undo value, D still sending, and
    // MC_ROLLRATE_I not reported.
    kView.status = ParameterWriteStatus::failed;
    kView.failure = Failure::invalidInput(K + QStringLiteral(" out of tuning range"));
    kView.previous = 0.9;
    k->setView(kView);
    column->addWidget(k);
    auto* d = new TuningGainStepper(gain(D), writes.sink());
    TuningGainView dView = live(0.01);
    dView.status = ParameterWriteStatus::sending;
    d->setView(dView);
    column->addWidget(d);
    auto* missing = new TuningGainStepper(gain(QStringLiteral("MC_ROLLRATE_I")), writes.sink());
    missing->setView({});
    column->addWidget(missing);
    auto* clipboard = new TuningClipboard(pidTuningAxis(), QStringLiteral("Clipboard Values:"),
                                          QStringLiteral("Save To Clipboard"), QStringLiteral("Restore From Clipboard"),
                                          [](const QMap<QString, double>&) {}, writes.sink());
    ParameterValues values{{K, 1.0}, {D, 0.01}};
    clipboard->setView({{K, 1.2}}, paramsOf(values), true);
    column->addWidget(clipboard);
    column->addStretch();
    page.show();
    // Lets pending layout and show events run before the picture is taken and the geometry is
    // read.
    QApplication::processEvents();
    test::saveScreenshot(page.grab().toImage(), "tuning_gain_controls.png");
    auto* inc = child<QPushButton>(page, QStringLiteral("tuning-inc-") + K);
    EXPECT_TRUE(inc->isVisible());
    EXPECT_GT(inc->width(), 10);
    // geometry() is in the parent's coordinates, so the right edge is compared with the parent's
    // width: the button must not be cut off on a page 400 px wide.
    EXPECT_LE(inc->geometry().right(), inc->parentWidget()->width());

    // This panel has no parent to delete it, hence the delete below.
    auto* lockedPage = new TuningUnlockPanel([] {}, [] {});
    lockedPage->resize(400, 120);
    lockedPage->setStyleSheet(QStringLiteral("background: #1E1E1E;"));
    lockedPage->show();
    test::saveScreenshot(lockedPage->grab().toImage(), "tuning_unlock_locked.png");
    delete lockedPage;
}

}  // namespace
}  // namespace kestrix
