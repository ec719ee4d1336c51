/*
 * Lets the user correct a voltage or current scale by typing what an external meter shows. The
 * constructor lays out the widgets, and each change of the typed text, the setup state or the
 * telemetry leads to the same refresh, which recomputes everything from the current states and
 * stores the outcome in one calculation. The labels, the error text and the apply button are all
 * drawn from that pass, and applying sends the stored result on as an edit. Values are held raw,
 * and the field's scale is multiplied in only where they are displayed.
 */
#include "vehicle_setup/power/power_calibration_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

namespace {

const QString kDash = QStringLiteral("—");

QLabel* grey(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color:#9A9A9A;"));
    return label;
}

}  // namespace

// Order matters here: refresh writes to the labels, the error line and the apply button, so all of
// them must exist before the signal and the streams are connected at the end. The setup holder is
// a plain pointer that this dialog does not own, so it has to outlive the dialog.
PowerCalibrationDialog::PowerCalibrationDialog(VehicleConfigBloc* setup, std::optional<LiveTelemetry> telemetry,
                                               PowerCalibration calibration, EditableField field, QString label,
                                               QWidget* parent)
    : QDialog(parent),
      _setup(setup),
      _telemetry(std::move(telemetry)),
      _calibration(calibration),
      _field(std::move(field)) {
    const bool voltage = calibration == PowerCalibration::voltage;
    const QString unit = voltage ? QStringLiteral("V") : QStringLiteral("A");
    setObjectName(QStringLiteral("powerCalibrationDialog"));
    setWindowTitle(QStringLiteral("Calculate ") + label);
    // 380 for the content plus the 24 left and 24 right margins set below.
    setFixedWidth(380 + 48);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("Calculate ") + label);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* instruction = new QLabel(
        voltage ? QStringLiteral("以外接電壓表量測電池電壓，輸入量到的數值。新的數值會讓載具回報的電壓與量測值一致。")
                : QStringLiteral(
                      "以外接電流表（勾表）量測電池電流，輸入量到的數值。新的數值會讓載具回報的電流與量測值一致。"));
    instruction->setWordWrap(true);
    column->addWidget(instruction);

    auto* input = new QHBoxLayout;
    input->addWidget(new QLabel(voltage ? QStringLiteral("量測電壓") : QStringLiteral("量測電流")));
    _measured = new QLineEdit;
    _measured->setObjectName(QStringLiteral("measured"));
    _measured->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    input->addWidget(_measured, 1);
    input->addWidget(new QLabel(unit));
    column->addLayout(input);

    auto* lines = new QGridLayout;
    lines->setColumnStretch(1, 1);
    // Appends a grey caption with a value label that starts as a dash, and returns the label so
    // that refresh can fill it later. Taking the row from the grid's own count keeps the lines in
    // the order of the calls.
    auto addLine = [lines](const QString& text, bool bold) {
        const int row = lines->rowCount();
        lines->addWidget(grey(text), row, 0);
        auto* value = new QLabel(kDash);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (bold) value->setStyleSheet(QStringLiteral("font-weight:700;"));
        lines->addWidget(value, row, 1);
        return value;
    };
    _reported = addLine(voltage ? QStringLiteral("載具回報電壓") : QStringLiteral("載具回報電流"), false);
    _reported->setObjectName(QStringLiteral("reported"));
    _current = addLine(QStringLiteral("目前的 ") + label, false);
    _current->setObjectName(QStringLiteral("current"));
    _result = addLine(QStringLiteral("計算結果"), true);
    _result->setObjectName(QStringLiteral("result"));
    column->addLayout(lines);

    _error = new QLabel;
    _error->setObjectName(QStringLiteral("error"));
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color:#E53935;"));
    column->addWidget(_error);
    auto* note = grey(QStringLiteral("按「套用計算結果」後會列為待寫入的變更，仍需滑動確認才會寫入飛控。"));
    note->setWordWrap(true);
    QFont small = note->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    note->setFont(small);
    column->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    _apply = new QPushButton(QStringLiteral("套用計算結果"));
    _apply->setObjectName(QStringLiteral("apply"));
    connect(_apply, &QPushButton::clicked, this, &PowerCalibrationDialog::apply);
    buttons->addWidget(_apply);
    column->addLayout(buttons);

    // Three triggers share one handler, so no trigger needs to know what the others changed. The
    // telemetry one exists only when a vehicle table was passed in.
    connect(_measured, &QLineEdit::textChanged, this, &PowerCalibrationDialog::refresh);
    _setupStates = _setup->stream().listen([this](const VehicleConfigState&) { refresh(); });
    if (_telemetry) _telemetryStates = _telemetry->changes.listen([this](const TelemetryState&) { refresh(); });
    // Sets the first texts and the button state without waiting for an event; until then the apply
    // button would still have its default, enabled.
    refresh();
    _measured->setFocus();
}

// Rebuilds the whole display from scratch and keeps nothing from the previous pass, so a value
// that disappears turns back into a dash.
void PowerCalibrationDialog::refresh() {
    const VehicleConfigState& setup = _setup->state();
    // The vehicle's own value: a pending edit of the scale is not what it measures with.
    const std::optional<double> current = setup.params[_field.name];
    // Stays empty without a telemetry table, or when the table has no vehicle with the target's
    // system id. The id is read again on each pass, so the lookup follows a change of target.
    std::optional<double> reported;
    if (_telemetry) {
        const TelemetryState table = _telemetry->current();
        if (const DroneStatus* drone = table.vehicles.find(setup.target.systemId))
            reported = _calibration == PowerCalibration::voltage ? drone->battery.voltage : drone->battery.current;
    }
    _calculation = calculatePowerScale(_calibration, _field, current, reported, _measured->text());
    const QString unit = _calibration == PowerCalibration::voltage ? QStringLiteral(" V") : QStringLiteral(" A");
    _reported->setText(reported ? QString::number(*reported, 'f', 2) + unit : kDash);
    _current->setText(current ? formatFieldValue(_field, *current * _field.scale) : kDash);
    // An unaccepted result is shown as a dash even when a number was computed; the error line
    // gives the reason.
    _result->setText(_calculation.accepted ? formatFieldValue(_field, *_calculation.result * _field.scale) : kDash);
    _error->setText(_calculation.error.value_or(QString()));
    _error->setVisible(_calculation.error.has_value());
    // Two separate conditions: the number must be acceptable to the field, and the setup state
    // must allow edits at this moment.
    _apply->setEnabled(_calculation.accepted && setup.canEdit());
}

void PowerCalibrationDialog::apply() {
    // Checks again what the button state already reflects, since the edit permission is read live
    // here. It also guards the dereference below: an accepted calculation has a result.
    if (!_calculation.accepted || !_setup->state().canEdit()) return;
    // Sends the raw, rounded result without the display scale, in the same unit as the downloaded
    // parameter.
    _setup->add(VehicleConfigParameterEdited{_field.name, *_calculation.result});
    accept();
}

PowerCalibrationDialog* showPowerCalibrationDialog(QWidget* parent, PowerCalibration calibration,
                                                   VehicleConfigBloc* setup, const EditableField& field,
                                                   const QString& label, std::optional<LiveTelemetry> telemetry) {
    auto* dialog = new PowerCalibrationDialog(setup, std::move(telemetry), calibration, field, label, parent);
    // Closing the dialog by either button deletes it, so the returned pointer must not be used
    // after that. A caller that keeps it needs a guarded pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

}  // namespace kestrix
