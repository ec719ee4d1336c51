/*
 * Shows the state of an autotune and offers the two actions around it: starting one, and reloading
 * the parameters after it has succeeded. Everything variable is set in follow(), which runs once
 * at construction and then on each change of either the autotune cubit or the vehicle
 * configuration, reading both states afresh. Start goes through the confirm dialog to the cubit,
 * while the reload is an event added to the configuration bloc.
 */
#include "tuning/px4/autotune_panel.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "tuning/autotune/autotune_cubit.h"
#include "tuning/controls/tuning_controls.h"
#include "tuning/px4/autotune_texts.h"
#include "tuning/px4/tuning_confirm_dialog.h"
#include "tuning/px4/tuning_page_text.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/core/setup_colors.h"

namespace kestrix {

namespace {

constexpr QRgb kGreyText = setup_colors::kGrey;
using setup_colors::kRed;
using setup_colors::kGreen;
using setup_colors::kLight;
using setup_colors::kAmber;

// A reload may start only when no other work on the parameters is under way: with one entry in
// pending the answer is no, even if the status is not loading.
bool refreshAllowed(const VehicleConfigState& s) {
    return s.status != VehicleConfigStatus::loading && s.pending.isEmpty() && !s.applying && !s.calibrating;
}

}  // namespace

AutotunePanel::AutotunePanel(std::shared_ptr<AutotuneCubit> autotune, VehicleConfigBloc* setup, QWidget* parent)
    : QWidget(parent), _autotune(std::move(autotune)), _setup(setup) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(tuningPageText(
        QStringLiteral("由飛控在飛行中自動調整角速率與姿態控制器的增益（PX4）。載具必須已解鎖、在空中而且飛得夠穩。"),
        kGreyText, true, this));
    _start = new TuningGreyButton(QStringLiteral("Start AutoTune"), nullptr, this);
    _start->setObjectName(QStringLiteral("autotune-start"));
    column->addWidget(_start, 0, Qt::AlignLeft);
    _notArmed = tuningPageText(QStringLiteral("載具解鎖並起飛後才能開始。"), kGreyText, true, this);
    column->addWidget(_notArmed);
    _status = tuningPageText(QString(), kLight, false, this);
    _status->setObjectName(QStringLiteral("autotune-status"));
    column->addWidget(_status);
    _progress = new QProgressBar(this);
    _progress->setObjectName(QStringLiteral("autotune-progress"));
    _progress->setRange(0, 100);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    _progress->setStyleSheet(QStringLiteral("QProgressBar { background: #444444; border: none; border-radius: 2px; }"
                                            "QProgressBar::chunk { background: #1E9BE9; border-radius: 2px; }"));
    column->addWidget(_progress);
    _running = tuningPageText(
        QStringLiteral("地面站無法停止自動調參：有任何異常，請飛手撥動遙控器搖桿中止。離開這一頁只會停止顯示進度。"), kAmber,
        true, this);
    column->addWidget(_running);
    _done = new QWidget(this);
    auto* done = new QVBoxLayout(_done);
    done->setContentsMargins(0, 0, 0, 0);
    done->addWidget(tuningPageText(QStringLiteral("飛控已換上新的增益。畫面上的參數還是舊值，請重新讀取參數。"), kLight,
                                   true, _done));
    // The button sits inside _done, so it is seen only after a success, although follow() keeps
    // its action up to date at all times.
    _refresh = new TuningGreyButton(QStringLiteral("重新讀取參數"), nullptr, _done);
    _refresh->setObjectName(QStringLiteral("autotune-refresh"));
    done->addWidget(_refresh, 0, Qt::AlignLeft);
    column->addWidget(_done);

    // Sets visibility, texts and actions for the current states before any change arrives; until
    // then all the widgets above have just their initial values.
    follow();
    _autotuneChanges = _autotune->stream().listen([this](const AutotuneState&) { follow(); });
    _setupChanges = _setup->stream().listen([this](const VehicleConfigState&) { follow(); });
}

void AutotunePanel::follow() {
    const AutotuneState& tune = _autotune->state();
    const VehicleConfigState& setup = _setup->state();
    const bool running = tune.status == AutotuneStatus::running;
    // Both conditions come from different streams, so either one can add or take away the action.
    // A finished or failed tune does not block a new start; only a running one does.
    if (setup.armed && !running) {
        _start->setAction([this] { askToStart(); });
    } else {
        _start->setAction(nullptr);
    }
    // The running test matters at the end of a flight: the tune can be waiting for the vehicle to
    // disarm, and a note asking to take off would contradict that.
    _notArmed->setVisible(!setup.armed && !running);
    const bool shown = tune.status != AutotuneStatus::idle;
    _status->setVisible(shown);
    _progress->setVisible(shown);
    // A failure is told by its reason, not by the last phase. In the other states the phase text
    // is used, green after a success and light while running.
    if (tune.status == AutotuneStatus::failed) {
        _status->setText(autotuneFailureText(tune));
        setTuningTextColor(_status, kRed);
    } else {
        _status->setText(autotunePhaseText(tune.phase));
        setTuningTextColor(_status, tune.status == AutotuneStatus::succeeded ? kGreen : kLight);
    }
    // Progress not yet reported counts as 0 on the bar's 0 to 100 range.
    _progress->setValue(tune.progress.value_or(0));
    _running->setVisible(running);
    _done->setVisible(tune.status == AutotuneStatus::succeeded);
    // Checked on each change, so the action goes away as soon as a reload begins and returns when
    // the configuration is idle again.
    if (refreshAllowed(setup)) {
        _refresh->setAction([this] { _setup->add(VehicleConfigRefreshRequested{}); });
    } else {
        _refresh->setAction(nullptr);
    }
}

void AutotunePanel::askToStart() {
    // The dialog's callback holds no share in the cubit, so an unanswered warning cannot keep a
    // closed page's autotune alive.
    std::weak_ptr<AutotuneCubit> autotune = _autotune;
    TuningConfirmDialog::ask(this, QStringLiteral("Start AutoTune"), autotuneWarningLines(),
                             QStringLiteral("滑動以開始自動調參"), [autotune](bool yes) {
                                 // The page may have gone while the warning was open.
                                 auto cubit = autotune.lock();
                                 if (yes && cubit && !cubit->isClosed()) cubit->start();
                             });
}

}  // namespace kestrix
