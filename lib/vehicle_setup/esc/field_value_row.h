#pragma once

#include <QWidget>

#include "vehicle_setup/core/editable_field.h"

class QLabel;

namespace kestrix {

class FieldScope;
class VehicleConfigBloc;

// One labelled setup field: the label (the name without one), cut with an ellipsis, then the
// control that fits the field's kind.
class FieldValueRow : public QWidget {
    Q_OBJECT
  public:
    FieldValueRow(VehicleConfigBloc* bloc, const EditableField& field, int numberWidth, int choiceWidth,
                  QWidget* parent = nullptr);

    FieldScope* control() const { return _control; }
    QString labelText() const;
    // The field as the builder sees it now.
    void setField(const EditableField& field);

  private:
    QLabel* _label;
    FieldScope* _control;
};

// The label of a field: its own label, or its parameter name.
QString fieldLabel(const EditableField& field);

// Text that cuts itself with an ellipsis when it does not fit.
QLabel* makeElidedLabel(const QString& text, QWidget* parent = nullptr);

}  // namespace kestrix
