#pragma once

#include <QWidget>

#include "core/stream.h"
#include "vehicle_setup/core/editable_field.h"

namespace kestrix {

class VehicleConfigBloc;

// The common ground of the setup field controls: follows the field's mark and the canEdit gate
// of the state holder, and sends the operator's value as a pending edit. A field the vehicle
// does not report is never enabled.
class FieldScope : public QWidget {
    Q_OBJECT

  public:
    FieldScope(VehicleConfigBloc* bloc, EditableField field, bool enabled, QWidget* parent);

    const EditableField& field() const { return _field; }
    // A rebuild with the field as the builder sees it now.
    void setField(EditableField field);
    // Takes over everything `fresh`, a control of the same kind built from a newer
    // configuration, was built with, and redraws.
    void adopt(const FieldScope& fresh);
    FieldMark mark() const { return _mark; }
    bool effectiveEnabled() const { return _enabled && _canEdit && _field.value.has_value(); }

  protected:
    // Redraws the control from field(), mark() and effectiveEnabled().
    virtual void refresh() = 0;
    // Sends a new stored value.
    void edit(double value);
    // The border of a marked control, for its style sheet.
    QString borderStyle(bool invalid = false) const;
    // Call once the derived control is built.
    void start();
    // Copies what a control of the same kind keeps beside the field.
    virtual void takeOver(const FieldScope& fresh) { (void)fresh; }

  private:
    VehicleConfigBloc* _bloc;
    EditableField _field;
    bool _enabled;
    FieldMark _mark = FieldMark::none;
    bool _canEdit = false;
    Subscription _subscription;
};

}  // namespace kestrix
