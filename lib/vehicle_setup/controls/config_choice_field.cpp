/*
 * Shows a field's choices in a combo box and turns a user's pick into an edit. refresh() copies
 * the field's state into the combo, and picked() carries a choice back through edit(). The field
 * holds a double while the choice keys are integers, so both directions compare the rounded value.
 */
#include "vehicle_setup/controls/config_choice_field.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>

namespace kestrix {

ConfigChoiceField::ConfigChoiceField(VehicleConfigBloc* bloc, EditableField field, int width, bool enabled,
                                     QWidget* parent)
    : FieldScope(bloc, std::move(field), enabled, parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _combo = new QComboBox(this);
    _combo->setFixedWidth(width);
    _combo->setMaxVisibleItems(16);
    _combo->view()->setMaximumHeight(520);
    _combo->view()->setTextElideMode(Qt::ElideRight);
    layout->addWidget(_combo);
    layout->addStretch();
    // activated is emitted for a user's choice only, not for setCurrentIndex(), so placing the
    // current row does not come back as an edit.
    connect(_combo, &QComboBox::activated, this, &ConfigChoiceField::picked);
    start();
}

void ConfigChoiceField::takeOver(const FieldScope& fresh) {
    // setFixedWidth() sets minimum and maximum alike, so maximumWidth() reads back the width the
    // fresh control was given. The cast relies on the fresh control being of this same class.
    _combo->setFixedWidth(static_cast<const ConfigChoiceField&>(fresh)._combo->maximumWidth());
}

void ConfigChoiceField::refresh() {
    _refreshing = true;
    const auto& f = field();
    // The list is only refilled when the choices change, so an open list stays open.
    bool same = _combo->count() == static_cast<int>(f.choices.size());
    int row = 0;
    for (const auto& [key, label] : f.choices) {
        if (!same) break;
        same = _combo->itemData(row).toLongLong() == key && _combo->itemText(row) == label;
        ++row;
    }
    if (!same) {
        _combo->clear();
        for (const auto& [key, label] : f.choices) _combo->addItem(label, QVariant::fromValue(key));
    }
    // A value of 2.0 looks for key 2. If no choice has it, the index is -1 and the placeholder
    // shows "2"; without a value it shows the dash.
    const std::optional<long long> current = f.value ? std::optional(roundedInteger(*f.value)) : std::nullopt;
    const int index = current ? _combo->findData(QVariant::fromValue(*current)) : -1;
    _combo->setCurrentIndex(index);
    _combo->setPlaceholderText(current ? QString::number(*current) : QStringLiteral("—"));
    _combo->setEnabled(effectiveEnabled());
    _combo->setStyleSheet(QStringLiteral("QComboBox { %1 border-radius: 4px; padding: 2px 6px; }").arg(borderStyle()));
    _refreshing = false;
}

void ConfigChoiceField::picked(int index) {
    if (_refreshing || !effectiveEnabled() || index < 0) return;
    const long long key = _combo->itemData(index).toLongLong();
    const auto& f = field();
    // Picking the entry that is already current sends no edit.
    if (f.value && roundedInteger(*f.value) == key) return;
    edit(static_cast<double>(key));
}

}  // namespace kestrix
