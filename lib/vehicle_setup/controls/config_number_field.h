#pragma once

#include "vehicle_setup/core/field_scope.h"

class QLineEdit;
class QLabel;

namespace kestrix {

// A number box: shows the value in display units, commits on Enter and on leaving the box.
// A typed number the field does not accept turns the border red and puts the value back.
class ConfigNumberField : public FieldScope {
    Q_OBJECT

  public:
    ConfigNumberField(VehicleConfigBloc* bloc, EditableField field, int width, bool enabled = true,
                      QWidget* parent = nullptr);

    QLineEdit* box() const { return _box; }
    bool isInvalid() const { return _invalid; }
    // The text the field's value shows as.
    QString shownText() const;

  protected:
    void refresh() override;
    void takeOver(const FieldScope& fresh) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void commit();
    void restyle();

    QLineEdit* _box;
    QLabel* _unit;
    bool _invalid = false;
    QString _shownFor;
};

}  // namespace kestrix
