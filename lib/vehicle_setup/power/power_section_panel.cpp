/*
 * Builds one section of the power page from a ready-made configuration: either a single battery
 * with its rows, or the list of switched-off batteries with a switch for each. The constructor
 * does all the work once, turning each row into a matching control, readout or text. The parameter
 * controls get the setup state holder directly, while a request for the scale calculator leaves
 * the panel as a signal. Nothing here follows later changes of the configuration or of the edit
 * permission, so a new panel has to be built for those.
 */
#include "vehicle_setup/power/power_section_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "vehicle_setup/controls/config_choice_field.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/controls/config_number_field.h"
#include "vehicle_setup/controls/config_toggle_fields.h"
#include "vehicle_setup/controls/setup_icons.h"

namespace kestrix {

namespace {

// Puts a caption and its controls on one line. Without stretchLast the caption takes the spare
// width and pushes the controls to the right edge; with it, the last control grows instead. The
// layout makes the controls children of the row, so they are deleted with it.
QWidget* labelled(const QString& label, QList<QWidget*> controls, bool stretchLast) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    auto* text = new QLabel(label);
    h->addWidget(text, stretchLast ? 0 : 1);
    for (int i = 0; i < controls.size(); ++i)
        h->addWidget(controls[i], stretchLast && i == controls.size() - 1 ? 1 : 0);
    return row;
}

}  // namespace

// Instance 0 stands for the switched-off list, matching what PowerConfig::sections returns; 2
// gives "Battery 2".
QString powerSectionTitle(int instance) {
    return instance == 0 ? QStringLiteral("Disabled Batteries") : QStringLiteral("Battery %1").arg(instance);
}

PowerSectionPanel::PowerSectionPanel(VehicleConfigBloc* bloc, int instance, const PowerConfig& config,
                                     bool canEdit, QWidget* parent)
    : QWidget(parent) {
    setFixedWidth(480);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SectionTitle(powerSectionTitle(instance)));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // A null result means the section has no battery in use, as with instance 0, and leads to the
    // list of switches in the else branch.
    if (const BatterySettings* battery = config.battery(instance)) {
        column->addWidget(
            labelled(battery->label, {new ConfigChoiceField(bloc, battery->source, 220)}, false));
        for (const auto& row : battery->rows) {
            if (const auto* value = std::get_if<PowerValue>(&row)) {
                // Choices are finished here, before the calculator is considered, because a
                // calibration applies only to numeric scales.
                if (value->field.kind == FieldKind::choice) {
                    column->addWidget(
                        labelled(value->label, {new ConfigChoiceField(bloc, value->field, 220)}, false));
                    continue;
                }
                QList<QWidget*> controls;
                if (value->calibration) {
                    auto* calculate = new QPushButton(QStringLiteral("Calculate"));
                    calculate->setFixedHeight(24);
                    calculate->setStyleSheet(
                        QStringLiteral("font-size:11.5px; background:#3A3F47; color:#E6E6E6;"
                                       "border:none; border-radius:4px; padding:0 10px;"));
                    // Without a downloaded value there is no current scale to correct, so the
                    // calculator would have nothing to start from.
                    calculate->setEnabled(canEdit && value->field.value.has_value());
                    // The row is captured by value: the configuration is only a reference and may
                    // be gone when the button is clicked. The calibration can be dereferenced
                    // because the button is created only for rows that have one.
                    connect(calculate, &QPushButton::clicked, this, [this, v = *value] {
                        emit calculateRequested(*v.calibration, v.field, v.label);
                    });
                    controls << calculate;
                }
                controls << new ConfigNumberField(bloc, value->field, 96);
                column->addWidget(labelled(value->label, controls, false));
            } else if (const auto* readout = std::get_if<PowerReadout>(&row)) {
                // Formatted with the row's own decimals and unit, so 16.2 appears as "16.20 V".
                auto* text = new QLabel(QString::number(readout->value, 'f', readout->decimals) +
                                        QLatin1Char(' ') + readout->unit);
                text->setStyleSheet(QStringLiteral("color:#9A9A9A;"));
                column->addWidget(labelled(readout->label, {text}, false));
            } else if (const auto* note = std::get_if<PowerNote>(&row)) {
                auto* text = new QLabel(note->text);
                text->setWordWrap(true);
                text->setStyleSheet(QStringLiteral("color:%1;").arg(note->warning ? "#E53935" : "#9A9A9A"));
                column->addWidget(text);
            }
        }
    } else {
        for (const auto& disabled : config.disabled) {
            // The values to write come from the configuration because they differ by firmware: on
            // and off are 0 and -1 for PX4, 4 and 0 for ArduPilot.
            auto* toggle = new ConfigSwitchField(bloc, disabled.source, false, disabled.enableValue,
                                                 disabled.disableValue);
            toggle->setObjectName(QStringLiteral("enable-%1").arg(disabled.instance));
            column->addWidget(labelled(powerSectionTitle(disabled.instance), {toggle}, false));
        }
    }
    // Wraps the filled body in a row with the icon and then points body at the wrapper, so the
    // line that creates the panel serves both cases. The switched-off list goes in without an
    // icon.
    if (config.battery(instance)) {
        // A battery in use sits beside the battery icon.
        auto* withIcon = new QWidget;
        auto* h = new QHBoxLayout(withIcon);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        auto* mark = new QLabel;
        mark->setObjectName(QStringLiteral("panelIcon"));
        mark->setFixedSize(32, 32);
        mark->setPixmap(setupIcon(SetupIcon::batteryStd, QColor(0xC8, 0xC8, 0xC8), 32).pixmap(32, 32));
        // Aligned to the top so the icon stays beside the first row however long the list of
        // settings becomes.
        h->addWidget(mark, 0, Qt::AlignTop);
        h->addWidget(body, 1);
        body = withIcon;
    }
    outer->addWidget(new ConfigPanel(body));
    // Takes up the spare height below, which keeps the title and the panel at the top.
    outer->addStretch(1);
}

}  // namespace kestrix
