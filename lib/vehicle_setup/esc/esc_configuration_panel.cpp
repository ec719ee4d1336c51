#include "vehicle_setup/esc/esc_configuration_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/esc/field_value_row.h"

namespace kestrix {

namespace {

constexpr int kNumberWidth = 130;
constexpr int kChoiceWidth = 260;

QStringList namesOf(const EscConfig& config) {
    QStringList names;
    for (const auto& field : config.fields()) names << field.name;
    return names;
}

}  // namespace

EscConfigurationPanel::EscConfigurationPanel(VehicleConfigBloc* bloc, QWidget* parent)
    : QWidget(parent), _bloc(bloc) {
    setObjectName(QStringLiteral("escConfigurationPanel"));
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SectionTitle(QStringLiteral("Configuration"), this));
    auto* body = new QWidget;
    _content = new QVBoxLayout(body);
    _content->setContentsMargins(0, 0, 0, 0);
    _content->setSpacing(2);
    column->addWidget(new ConfigPanel(body, this));
    rebuild(escOf(bloc->state()));
    _subscription = bloc->stream().listen([this](const VehicleConfigState& state) { show(escOf(state)); });
}

EscConfigurationPanel::~EscConfigurationPanel() = default;

void EscConfigurationPanel::show(const EscConfig& config) {
    if (namesOf(config) != _names) {
        rebuild(config);
        return;
    }
    const auto fields = config.fields();
    for (int i = 0; i < _rows.size(); ++i) _rows[i]->setField(fields[std::size_t(i)]);
}

void EscConfigurationPanel::rebuild(const EscConfig& config) {
    while (QLayoutItem* item = _content->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _rows.clear();
    _names = namesOf(config);
    auto* body = _content->parentWidget();
    if (config.outputType) {
        auto* row = new FieldValueRow(_bloc, *config.outputType, kNumberWidth, kChoiceWidth, body);
        _rows << row;
        _content->addWidget(row);
        auto* note = new QLabel(QStringLiteral("Requires vehicle reboot"), body);
        note->setObjectName(QStringLiteral("rebootNote"));
        QFont small = note->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        note->setFont(small);
        note->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
        _content->addWidget(note);
        _content->addSpacing(6);
    }
    for (const auto& field : config.outputs) {
        auto* row = new FieldValueRow(_bloc, field, kNumberWidth, kChoiceWidth, body);
        _rows << row;
        _content->addWidget(row);
    }
}

}  // namespace kestrix
