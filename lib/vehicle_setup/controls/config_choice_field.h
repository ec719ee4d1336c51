#pragma once

#include "vehicle_setup/core/field_scope.h"

class QComboBox;

namespace kestrix {

// A drop-down of the field's choices. A value outside them is shown greyed as its number.
class ConfigChoiceField : public FieldScope {
    Q_OBJECT

  public:
    ConfigChoiceField(VehicleConfigBloc* bloc, EditableField field, int width, bool enabled = true,
                      QWidget* parent = nullptr);

    QComboBox* combo() const { return _combo; }

  protected:
    void refresh() override;
    void takeOver(const FieldScope& fresh) override;

  private:
    void picked(int index);

    QComboBox* _combo;
    bool _refreshing = false;
};

}  // namespace kestrix
