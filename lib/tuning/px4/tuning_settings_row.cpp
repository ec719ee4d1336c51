/*
 * Shows a row of labelled setup fields for the named settings and keeps them in step with the
 * setup state. Every state, the first one included, goes through follow(), which rebuilds the
 * pieces when the set of available settings changes and otherwise only hands new data to the
 * existing controls.
 */
#include "tuning/px4/tuning_settings_row.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/flow_layout.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/core/field_scope.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/tuning_config/tuning_tables.h"

namespace kestrix {

QString tuningSettingLabel(const QString& name) {
    if (name == QStringLiteral("MC_AIRMODE")) return QStringLiteral("Airmode (disable during tuning)");
    if (name == QStringLiteral("THR_MDL_FAC")) return QStringLiteral("Thrust curve");
    if (name == QStringLiteral("MPC_POS_MODE"))
        return QStringLiteral("Position control mode (set this to 'simple' during tuning):");
    // A setting without a wording of its own is labelled with its parameter name.
    return name;
}

TuningSettingsRow::TuningSettingsRow(VehicleConfigBloc* setup, QStringList names, QWidget* parent)
    : QWidget(parent), _setup(setup), _names(std::move(names)) {
    _flow = new FlowLayout(this, 16, 6);
    _flow->setCentredLines(true);
    follow(_setup->state());
    _changes = _setup->stream().listen([this](const VehicleConfigState& state) { follow(state); });
}

void TuningSettingsRow::follow(const VehicleConfigState& state) {
    const ParameterSet edited = state.editedParams();
    QList<EditableField> fields;
    QStringList shown;
    for (const QString& name : _names) {
        EditableField field = tuningSetting(edited, name);
        // A setting without a value gets no control: with names A, B and C and no value for B,
        // shown becomes A, C.
        if (!field.value) continue;
        shown << name;
        fields << field;
    }
    if (shown != _shown) {
        // Another set of settings: the row is laid out anew.
        for (QWidget* piece : _pieces) {
            // Deletion waits for the event loop, so the old piece is hidden now to leave the row
            // at once.
            piece->hide();
            piece->deleteLater();
        }
        _pieces.clear();
        _fields.clear();
        _shown = shown;
        for (const EditableField& field : fields) {
            auto* piece = new QWidget(this);
            auto* row = new QHBoxLayout(piece);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            row->addWidget(new QLabel(tuningSettingLabel(field.name), piece));
            FieldScope* control = makeConfigField(_setup, field, 50, 140, piece);
            control->setObjectName(QStringLiteral("tuning-setting-") + field.name);
            row->addWidget(control);
            _flow->addWidget(piece);
            _pieces << piece;
            _fields.insert(field.name, control);
        }
        setVisible(!_shown.isEmpty());
        return;
    }
    for (const EditableField& field : fields) {
        FieldScope* control = _fields.value(field.name);
        // Unchanged fields are skipped, so a state that concerns something else does not touch a
        // control in use.
        if (control && !(control->field() == field)) control->setField(field);
    }
}

}  // namespace kestrix
