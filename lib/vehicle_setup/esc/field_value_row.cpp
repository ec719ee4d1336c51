#include "vehicle_setup/esc/field_value_row.h"

#include <QHBoxLayout>
#include <QLabel>

#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/core/field_scope.h"
#include "vehicle_setup/controls/elided_label.h"

namespace kestrix {

QString fieldLabel(const EditableField& field) { return field.label.value_or(field.name); }

QLabel* makeElidedLabel(const QString& text, QWidget* parent) {
    return new ElidedLabel(text, 1, Qt::AlignLeft | Qt::AlignVCenter, parent);
}

FieldValueRow::FieldValueRow(VehicleConfigBloc* bloc, const EditableField& field, int numberWidth, int choiceWidth,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("row-") + field.name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    _label = makeElidedLabel(fieldLabel(field), this);
    row->addWidget(_label, 1);
    row->addSpacing(8);
    _control = makeConfigField(bloc, field, numberWidth, choiceWidth, this);
    row->addWidget(_control);
}

QString FieldValueRow::labelText() const { return _label->text(); }

void FieldValueRow::setField(const EditableField& field) { _control->setField(field); }

}  // namespace kestrix
