#pragma once

#include <QFrame>
#include <QLabel>

#include "vehicle_setup/core/editable_field.h"

namespace kestrix {

class FieldScope;
class VehicleConfigBloc;

// The control that fits the field's kind: a number box, a drop-down or a check box.
FieldScope* makeConfigField(VehicleConfigBloc* bloc, const EditableField& field, int numberWidth = 110,
                            int choiceWidth = 220, QWidget* parent = nullptr);

// A section's title, in a larger type above its content.
class SectionTitle : public QLabel {
    Q_OBJECT
  public:
    explicit SectionTitle(const QString& text, QWidget* parent = nullptr);
};

// Content on a darker panel with an even margin.
class ConfigPanel : public QFrame {
    Q_OBJECT
  public:
    explicit ConfigPanel(QWidget* content, QWidget* parent = nullptr);
};

namespace ConfigTheme {
// The zoom of the whole setup page: width / 800, held between 1.0 and 1.2.
double zoomFor(double width);
}  // namespace ConfigTheme

}  // namespace kestrix
