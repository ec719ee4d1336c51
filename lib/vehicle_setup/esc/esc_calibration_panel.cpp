/*
 * Offers the ESC calibration through a single button whose meaning follows the vehicle's state.
 * The panel listens to the bloc, derives the ESC config from each state and passes three flags
 * down to the body, which turns them into texts, notes and an enabled or disabled button. A click
 * travels back up as the body's calibrate signal; the panel then either requests a write of 0 to
 * cancel, or opens the slide dialog and requests 3 once it is accepted. The click itself does not
 * change the display, which waits for the next state.
 */
#include "vehicle_setup/esc/esc_calibration_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/esc/esc_calibration_dialog.h"

namespace kestrix {

namespace {

const QStringList kStepsChinese{
    QStringLiteral("按下「開始校準」後，依序操作："),
    QStringLiteral("- 拔掉 USB 和電池，讓飛控完全斷電"),
    QStringLiteral("- 接上電池"),
    QStringLiteral("- 會聽到解鎖提示音（載具有裝蜂鳴器時）"),
    QStringLiteral("- 飛控若有安全開關，按住直到燈號恆亮紅色"),
    QStringLiteral("- 會聽到一段音樂提示音，接著兩聲短嗶"),
    QStringLiteral("- 幾秒後會再聽到數聲短嗶，次數等於電池的串數（每芯一聲）"),
    QStringLiteral("- 最後一聲長嗶，表示油門端點已設定，ESC 校準完成"),
    QStringLiteral("- 拔掉電池，再照平常方式上電即可"),
};

// Follows the Chinese list line for line, so a changed step needs changing in both.
const QStringList kStepsEnglish{
    QStringLiteral("Click Calibrate to start, then:"),
    QStringLiteral("- Disconnect USB and battery so flight controller powers down"),
    QStringLiteral("- Connect the battery"),
    QStringLiteral("- The arming tone will be played (if the vehicle has a buzzer attached)"),
    QStringLiteral("- If using a flight controller with a safety button press it until it displays solid red"),
    QStringLiteral("- You will hear a musical tone then two beeps"),
    QStringLiteral("- A few seconds later you should hear a number of beeps (one for each battery cell you're using)"),
    QStringLiteral("- And finally a single long beep indicating the end points have been set and the ESC is calibrated"),
    QStringLiteral("- Disconnect the battery and power up again normally"),
};

// name() yields #RRGGBB, so any alpha in the color is dropped.
QString colored(QRgb color) { return QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()); }

}  // namespace

// Creates the widgets once and leaves the texts that depend on language or state to refresh, which
// runs last because it touches labels that must already exist. The button starts enabled and stays
// so until setInputs decides otherwise.
EscCalibrationBody::EscCalibrationBody(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    _warning = new QLabel(this);
    _warning->setObjectName(QStringLiteral("escWarning"));
    _warning->setStyleSheet(colored(setup_colors::kFailed) + QStringLiteral(" font-weight: bold;"));
    header->addWidget(_warning, 1);
    _toggle = new QPushButton(this);
    _toggle->setObjectName(QStringLiteral("esc-original-toggle"));
    _toggle->setFlat(true);
    _toggle->setCursor(Qt::PointingHandCursor);
    _toggle->setStyleSheet(QStringLiteral("QPushButton { color: #1E9BE9; border: none; padding: 2px 6px; }"));
    // The language lives in this widget alone: setInputs does not reset it, so it survives new
    // vehicle states.
    connect(_toggle, &QPushButton::clicked, this, [this] {
        _english = !_english;
        refresh();
    });
    header->addWidget(_toggle);
    column->addLayout(header);

    _digitalNote = new QLabel(QStringLiteral("DShot 為數位協定，端點固定，不需要校準 ESC。"), this);
    _digitalNote->setObjectName(QStringLiteral("escDigitalNote"));
    _digitalNote->setWordWrap(true);
    _digitalNote->setStyleSheet(colored(setup_colors::kMuted));
    column->addWidget(_digitalNote);

    _scheduledNote = new QLabel(QStringLiteral("已設定：飛控下次上電時會自動校準 ESC，請依下列步驟操作。"), this);
    _scheduledNote->setObjectName(QStringLiteral("escScheduledNote"));
    _scheduledNote->setWordWrap(true);
    _scheduledNote->setStyleSheet(colored(setup_colors::kPending));
    column->addWidget(_scheduledNote);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    _button = new QPushButton(this);
    _button->setObjectName(QStringLiteral("esc-calibrate"));
    _button->setFixedSize(120, 48);
    connect(_button, &QPushButton::clicked, this, &EscCalibrationBody::calibrate);
    row->addWidget(_button, 0, Qt::AlignTop);
    _steps = new QLabel(this);
    _steps->setObjectName(QStringLiteral("escSteps"));
    _steps->setWordWrap(true);
    _steps->setStyleSheet(colored(setup_colors::kMuted));
    row->addWidget(_steps, 1);
    column->addLayout(row);
    refresh();
}

void EscCalibrationBody::setInputs(bool digitalProtocol, bool scheduled, bool actionOffered) {
    _digital = digitalProtocol;
    _scheduled = scheduled;
    // Set here rather than in refresh, because switching the language has no bearing on it.
    _button->setEnabled(actionOffered);
    refresh();
}

QString EscCalibrationBody::stepsText() const { return _steps->text(); }
QString EscCalibrationBody::warningText() const { return _warning->text(); }
// isHidden reports the note's own flag; isVisible would also be false while a parent is not shown.
bool EscCalibrationBody::digitalNoteShown() const { return !_digitalNote->isHidden(); }
bool EscCalibrationBody::scheduledNoteShown() const { return !_scheduledNote->isHidden(); }

void EscCalibrationBody::refresh() {
    _warning->setText(_english ? QStringLiteral("WARNING: Remove props prior to calibration!")
                               : QStringLiteral("警告：校準前請先拆除螺旋槳！"));
    // Names the language a click switches to, not the current one.
    _toggle->setText(_english ? QStringLiteral("顯示中文") : QStringLiteral("顯示原文"));
    _digitalNote->setVisible(_digital);
    _scheduledNote->setVisible(_scheduled);
    _button->setText(_scheduled ? QStringLiteral("取消校準") : QStringLiteral("開始校準"));
    _steps->setText((_english ? kStepsEnglish : kStepsChinese).join(QLatin1Char('\n')));
}

EscCalibrationPanel::EscCalibrationPanel(VehicleConfigBloc* bloc, QWidget* parent) : QWidget(parent), _bloc(bloc) {
    setObjectName(QStringLiteral("escCalibrationPanel"));
    setMaximumWidth(640);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SectionTitle(QStringLiteral("Calibration"), this));
    _body = new EscCalibrationBody;
    column->addWidget(new ConfigPanel(_body, this));
    connect(_body, &EscCalibrationBody::calibrate, this, &EscCalibrationPanel::calibrate);
    // Draws the current state right away instead of waiting for the next one; _body has to exist
    // by now.
    render(bloc->state());
    _subscription = bloc->stream().listen([this](const VehicleConfigState& state) { render(state); });
}

EscCalibrationPanel::~EscCalibrationPanel() = default;

void EscCalibrationPanel::render(const VehicleConfigState& state) {
    // Built from the edited parameters, so a pending change of the output type counts here before
    // it is written.
    const EscConfig config = escOf(state);
    // Shown again only if this panel hid itself, so a panel without a parent never pops up.
    const bool has = config.calibration.has_value();
    // _hidden starts false: a state without the parameter hides the panel, a later one with it
    // shows the panel again, and further such states leave the visibility alone.
    if (!has) hide();
    else if (_hidden) show();
    _hidden = !has;
    // Kept for calibrate, which runs on a later click and chooses between cancelling and
    // scheduling by it.
    _scheduled = config.calibrationScheduled();
    // Disables the button while a write of this parameter is under way, so a second click cannot
    // request another.
    const bool sending = state.writes.value(kEscCalibrationParam) == ParameterWriteStatus::sending;
    // A scheduled calibration stays cancellable also with a digital output type: otherwise a
    // vehicle switched to DShot after scheduling would calibrate at its next start-up with no
    // way to stop it from here.
    const bool offered = state.canEdit() && !sending && (!config.digitalProtocol() || _scheduled);
    // With editing allowed and no write under way, a digital protocol gives a disabled button when
    // nothing is scheduled and an enabled cancel button when a calibration is.
    _body->setInputs(config.digitalProtocol(), _scheduled, offered);
}

void EscCalibrationPanel::calibrate() {
    if (_scheduled) {
        _bloc->add(VehicleConfigParameterWriteRequested{kEscCalibrationParam, 0});
        return;
    }
    // open() below returns at once, so this guard keeps a repeated signal from stacking a second
    // dialog on the first.
    if (_dialog) return;
    _dialog = new EscCalibrationDialog(this);
    _dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(_dialog, &QDialog::finished, this, [this](int result) {
        // Cleared at once, since the dialog object still exists while finished is emitted and is
        // deleted only afterwards.
        _dialog = nullptr;
        // The bloc may have been closed while the dialog was open, so an accepted slide is then
        // dropped.
        if (result == QDialog::Accepted && !_bloc->isClosed())
            _bloc->add(VehicleConfigParameterWriteRequested{kEscCalibrationParam, 3});
    });
    _dialog->open();
}

}  // namespace kestrix
