/*
 * Draws the switch for automatic flight-mode changes and the lines that report on them. The tuning
 * cubit holds the truth for both widgets: the check sends requests to it and redraws from its
 * stream, and the status widget copies the few fields it shows. The vehicle's actual mode takes a
 * separate path, from the telemetry table, because a request that was sent does not prove that the
 * vehicle changed mode.
 */
#include "tuning/px4/auto_mode_controls.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "telemetry/telemetry_bloc.h"
#include "tuning/controls/tuning_failure_text.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "tuning/px4/tuning_confirm_dialog.h"
#include "tuning/px4/tuning_page_text.h"
#include "vehicle_setup/core/setup_colors.h"

namespace kestrix {

namespace {

using setup_colors::kBlue;
using setup_colors::kLight;
using setup_colors::kRed;
using setup_colors::kAmber;
constexpr int kBox = 16;

QRgb modeStatusColor(TuningModeStatus status) {
    switch (status) {
        case TuningModeStatus::sending: return kBlue;
        case TuningModeStatus::sent: return kLight;
        // The status none lands here too, but AutoModeStatus::follow hides the line for it, so red
        // is seen only for unavailable and failed.
        default: return kRed;
    }
}

}  // namespace

QString currentFlightModeText(const TelemetryState* telemetry, int systemId) {
    const QString none = QStringLiteral("—");
    // Missing telemetry, a system id without a vehicle and an empty mode name all end in the same
    // dash, so callers may pass null.
    if (!telemetry) return none;
    const DroneStatus* drone = telemetry->vehicles.find(systemId);
    if (!drone || drone->flightMode.isEmpty()) return none;
    return drone->flightMode;
}

QString tuningModeStatusText(TuningModeStatus status, const std::optional<QString>& requested,
                             const std::optional<Failure>& failure) {
    const QString mode = requested.value_or(QString());
    switch (status) {
        case TuningModeStatus::none: return {};
        case TuningModeStatus::sending: return QStringLiteral("正在送出：切換到 ") + mode + QStringLiteral("…");
        case TuningModeStatus::sent:
            return QStringLiteral("已送出：切換到 ") + mode + QStringLiteral("。是否已切換請看下方的目前飛行模式。");
        case TuningModeStatus::unavailable:
            return QStringLiteral("沒有切換：這架載具沒有回報 ") + mode + QStringLiteral(" 模式。");
        case TuningModeStatus::failed:
            // With Hold requested and no failure given this reads "切換到 Hold 失敗：無法送出。"; a given
            // failure puts its own text after the colon.
            return QStringLiteral("切換到 ") + mode + QStringLiteral(" 失敗：") +
                   (failure ? tuningFailureText(*failure) : QStringLiteral("無法送出")) + QStringLiteral("。");
    }
    return {};
}

AutoModeCheck::AutoModeCheck(std::shared_ptr<PidTuningCubit> tuning, QWidget* parent)
    : QAbstractButton(parent), _tuning(std::move(tuning)) {
    setObjectName(QStringLiteral("tuning-auto-mode"));
    setText(QStringLiteral("Automatic Flight Mode Switching"));
    setCheckable(true);
    setChecked(_tuning->state().autoModeSwitch);
    setCursor(Qt::PointingHandCursor);
    // The holder decides: a tap only asks, so the mark follows the state, not the tap.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // QAbstractButton has already flipped the mark when clicked arrives. Putting it back first
        // keeps the mark unchanged while the warning is open or after it is cancelled; tapped()
        // then reads the state, not the mark.
        setChecked(_tuning->state().autoModeSwitch);
        tapped();
    });
    _changes = _tuning->stream().listen([this](const PidTuningState& state) {
        // This is where an accepted change reaches the mark, whoever asked for it. setChecked does
        // not emit clicked, so it cannot start another request.
        if (isChecked() != state.autoModeSwitch) setChecked(state.autoModeSwitch);
    });
}

void AutoModeCheck::tapped() {
    if (_tuning->state().autoModeSwitch) {
        _tuning->setAutoModeSwitch(false);
        return;
    }
    // The answer comes after this method has returned. A weak pointer keeps the open dialog from
    // prolonging the cubit's life, and a cubit that is gone or closed by then is left alone.
    std::weak_ptr<PidTuningCubit> tuning = _tuning;
    TuningConfirmDialog::ask(this, QStringLiteral("Automatic Flight Mode Switching"), autoModeWarningLines(),
                             QStringLiteral("滑動以開啟自動切換模式"), [tuning](bool yes) {
                                 auto cubit = tuning.lock();
                                 if (yes && cubit && !cubit->isClosed()) cubit->setAutoModeSwitch(true);
                             });
}

QSize AutoModeCheck::sizeHint() const {
    const QFontMetrics metrics(font());
    // Box, gap, text and a small margin: a text 200 wide with a font height of 14 gives 16 + 8 +
    // 200 + 2 = 226 by max(16, 14) + 6 = 22. paintEvent starts the text at the same kBox + 8, so
    // change both together.
    return {kBox + 8 + metrics.horizontalAdvance(text()) + 2, std::max(kBox, metrics.height()) + 6};
}

void AutoModeCheck::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is 14 by 14, one pixel in from the left, which leaves room for the outline's stroke.
    // The tick's points below are offsets within this box.
    const QRectF box(1, (height() - kBox) / 2.0, kBox - 2, kBox - 2);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kBlue));
        painter.drawRoundedRect(box, 3, 3);
        QPen tick(Qt::white, 2);
        tick.setCapStyle(Qt::RoundCap);
        painter.setPen(tick);
        painter.drawPolyline(QList<QPointF>{box.topLeft() + QPointF(3.5, 7.5), box.topLeft() + QPointF(6.5, 10.5),
                                            box.topLeft() + QPointF(11, 4)});
    } else {
        painter.setPen(QPen(QColor::fromRgba(kLight), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 3, 3);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(kBox + 8, 0, width() - kBox - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

AutoModeStatus::AutoModeStatus(std::shared_ptr<PidTuningCubit> tuning, std::shared_ptr<TelemetryBloc> telemetry,
                               int systemId, QWidget* parent)
    : QWidget(parent), _telemetry(std::move(telemetry)), _systemId(systemId) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(2);
    column->addWidget(tuningPageText(
        QStringLiteral("按 Start 會切換到 Stabilized（油門改由飛手控制），按 Stop 會切換到 Hold。"), kAmber, true, this));
    _statusLine = tuningPageText(QString(), kLight, true, this);
    _statusLine->setObjectName(QStringLiteral("tuning-mode-status"));
    column->addWidget(_statusLine);
    _currentMode = tuningPageText(QString(), kLight, true, this);
    _currentMode->setObjectName(QStringLiteral("tuning-current-mode"));
    column->addWidget(_currentMode);
    // Both lines are filled before the subscriptions start, so the widget is right from the first
    // paint. The cubit is used only in this constructor and is not kept; the telemetry is, since
    // renderMode reads it again.
    follow(tuning->state());
    renderMode();
    _tuningChanges = tuning->stream().listen([this](const PidTuningState& state) { follow(state); });
    if (_telemetry) _telemetryChanges = _telemetry->stream().listen([this](const TelemetryState&) { renderMode(); });
}

void AutoModeStatus::follow(const PidTuningState& state) {
    // Only these four fields matter here, so states that differ in samples or gains stop at the
    // comparison. _view starts empty, which makes the first call always go through.
    View view{state.switchesModes(), state.modeStatus, state.requestedMode, state.modeFailure};
    if (_view == view) return;
    _view = view;
    setVisible(view.shown);
    _statusLine->setVisible(view.status != TuningModeStatus::none);
    _statusLine->setText(tuningModeStatusText(view.status, view.requested, view.failure));
    setTuningTextColor(_statusLine, modeStatusColor(view.status));
}

void AutoModeStatus::renderMode() {
    const QString text =
        QStringLiteral("目前飛行模式：") + currentFlightModeText(_telemetry ? &_telemetry->state() : nullptr, _systemId);
    // Telemetry can change without the mode changing; the label is touched only when its text
    // differs.
    if (_currentMode->text() != text) _currentMode->setText(text);
}

}  // namespace kestrix
