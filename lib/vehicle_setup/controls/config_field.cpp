/*
 * Chooses the control class for a field from its kind, and supplies the title, panel and zoom used
 * around such controls.
 */
#include "vehicle_setup/controls/config_field.h"

#include <QVBoxLayout>
#include <algorithm>

#include "vehicle_setup/controls/config_choice_field.h"
#include "vehicle_setup/controls/config_number_field.h"
#include "vehicle_setup/controls/config_toggle_fields.h"

namespace kestrix {

FieldScope* makeConfigField(VehicleConfigBloc* bloc, const EditableField& field, int numberWidth, int choiceWidth,
                            QWidget* parent) {
    switch (field.kind) {
        case FieldKind::integer:
        case FieldKind::decimal: return new ConfigNumberField(bloc, field, numberWidth, true, parent);
        case FieldKind::choice: return new ConfigChoiceField(bloc, field, choiceWidth, true, parent);
        case FieldKind::bit:
        case FieldKind::boolean:
        case FieldKind::sign: return new ConfigCheckField(bloc, field, parent);
    }
    // Reached only when the kind matches no case above; the caller then gets no control.
    return nullptr;
}

SectionTitle::SectionTitle(const QString& text, QWidget* parent) : QLabel(text, parent) {
    QFont larger = font();
    // Relative to the inherited font, so 10 pt becomes 13 pt.
    larger.setPointSizeF(larger.pointSizeF() * 1.3);
    larger.setBold(true);
    setFont(larger);
}

ConfigPanel::ConfigPanel(QWidget* content, QWidget* parent) : QFrame(parent) {
    // The style rule selects by this name, so the background and radius stay on the panel and do
    // not spread to frames and labels inside the content.
    setObjectName(QStringLiteral("configPanel"));
    setStyleSheet(QStringLiteral("QFrame#configPanel { background: #121722; border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(content);
}

// A width of 600 gives 0.75 and is raised to 1.0, 900 gives 1.125, and from 960 on the result
// stays at 1.2.
double ConfigTheme::zoomFor(double width) { return std::clamp(width / 800.0, 1.0, 1.2); }

}  // namespace kestrix
