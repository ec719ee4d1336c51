#include "vehicle_setup/logging/logging_section_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/flow_layout.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/controls/config_toggle_fields.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/esc/field_value_row.h"

namespace kestrix {

namespace {

constexpr int kNumberWidth = 96;
constexpr int kChoiceWidth = 280;

QString checkKey(const EditableField& field) {
    return field.name + QLatin1Char(':') + QString::number(field.bit.value_or(0));
}

QStringList keysOf(const std::optional<LoggingBlock>& block) {
    QStringList keys;
    if (!block) return keys;
    for (const auto& field : block->checks) keys << checkKey(field);
    for (const auto& field : block->values) keys << field.name;
    return keys;
}

std::vector<EditableField> fieldsOf(const LoggingBlock& block) {
    std::vector<EditableField> fields = block.checks;
    fields.insert(fields.end(), block.values.begin(), block.values.end());
    return fields;
}

}  // namespace

QString loggingSectionTitle(LoggingSection section) {
    switch (section) {
        case LoggingSection::storage: return QStringLiteral("Storage");
        case LoggingSection::rateLimits: return QStringLiteral("Rate Limits");
        case LoggingSection::options: return QStringLiteral("Options");
    }
    return {};
}

QString loggingSectionName(LoggingSection section) {
    switch (section) {
        case LoggingSection::storage: return QStringLiteral("storage");
        case LoggingSection::rateLimits: return QStringLiteral("rateLimits");
        case LoggingSection::options: return QStringLiteral("options");
    }
    return {};
}

LoggingSectionPanel::LoggingSectionPanel(VehicleConfigBloc* bloc, LoggingSection section, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _section(section) {
    setObjectName(QStringLiteral("loggingPanel-") + loggingSectionName(section));
    setFixedWidth(560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SectionTitle(loggingSectionTitle(section), this));
    _body = new QWidget;
    _content = new QVBoxLayout(_body);
    _content->setContentsMargins(0, 0, 0, 0);
    _content->setSpacing(2);
    column->addWidget(new ConfigPanel(_body, this));
    rebuild(loggingOf(bloc->state()).block(section));
    _subscription = bloc->stream().listen(
        [this](const VehicleConfigState& state) { show(loggingOf(state).block(_section)); });
}

LoggingSectionPanel::~LoggingSectionPanel() = default;

void LoggingSectionPanel::show(const std::optional<LoggingBlock>& block) {
    if (keysOf(block) != _keys) {
        rebuild(block);
        return;
    }
    if (!block) return;
    const auto fields = fieldsOf(*block);
    for (int i = 0; i < _controls.size(); ++i) _controls[i]->setField(fields[std::size_t(i)]);
}

void LoggingSectionPanel::rebuild(const std::optional<LoggingBlock>& block) {
    while (QLayoutItem* item = _content->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _controls.clear();
    _keys = keysOf(block);
    if (!block) return;
    if (!block->checks.empty()) {
        auto* checks = new QWidget(_body);
        auto* flow = new FlowLayout(checks, 14, 8);
        for (const auto& field : block->checks) {
            auto* item = new QWidget(checks);
            item->setObjectName(checkKey(field));
            auto* row = new QHBoxLayout(item);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            auto* box = new ConfigCheckField(_bloc, field, item);
            _controls << box;
            row->addWidget(box);
            row->addWidget(new QLabel(fieldLabel(field), item));
            flow->addWidget(item);
        }
        _content->addWidget(checks);
        if (!block->values.empty()) _content->addSpacing(10);
    }
    for (const auto& field : block->values) {
        auto* row = new FieldValueRow(_bloc, field, kNumberWidth, kChoiceWidth, _body);
        _controls << row->control();
        _content->addWidget(row);
    }
}

}  // namespace kestrix
