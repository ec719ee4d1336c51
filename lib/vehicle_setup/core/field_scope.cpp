/*
 * Keeps a field control in step with the configuration state. start() draws once and subscribes;
 * later states cause a redraw when the field's mark or the edit gate has changed. Edits go the
 * other way, as events to the bloc, so a control's new mark comes back through the same stream.
 */
#include "vehicle_setup/core/field_scope.h"

#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

FieldScope::FieldScope(VehicleConfigBloc* bloc, EditableField field, bool enabled, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _field(std::move(field)), _enabled(enabled) {
    setToolTip(_field.name);
}

// Kept out of the constructor because refresh() is pure virtual until the derived class is built.
void FieldScope::start() {
    auto follow = [this](const VehicleConfigState& state) {
        const FieldMark mark = fieldMark(state, _field.name);
        const bool canEdit = state.canEdit();
        if (mark == _mark && canEdit == _canEdit) return;
        _mark = mark;
        _canEdit = canEdit;
        refresh();
    };
    _mark = fieldMark(_bloc->state(), _field.name);
    _canEdit = _bloc->state().canEdit();
    refresh();
    _subscription = _bloc->stream().listen(follow);
}

void FieldScope::setField(EditableField field) {
    if (field == _field) return;
    _field = std::move(field);
    setToolTip(_field.name);
    refresh();
}

void FieldScope::adopt(const FieldScope& fresh) {
    _field = fresh._field;
    _enabled = fresh._enabled;
    setToolTip(_field.name);
    // Must precede refresh(), which may draw from what takeOver() copies.
    takeOver(fresh);
    refresh();
}

void FieldScope::edit(double value) { _bloc->add(VehicleConfigParameterEdited{_field.name, value}); }

QString FieldScope::borderStyle(bool invalid) const {
    // An invalid entry outranks the mark, so its border is red even while the field is pending.
    const QColor color = invalid ? QColor::fromRgba(setup_colors::kFailed) : setup_colors::markColor(_mark);
    if (!color.isValid()) return QStringLiteral("border: 1px solid #3a4556;");
    return QStringLiteral("border: 2px solid %1;").arg(color.name());
}

}  // namespace kestrix
