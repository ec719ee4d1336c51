/*
 * Builds the widgets for one logging block, all in the constructor: a title, then a panel with the
 * bit fields as flowing check boxes and the other fields as rows below. While building, it records
 * each editing control in _controls, checks first and values after, which matches the order of the
 * block's fields. The two free functions give a section its displayed title and the fixed name
 * used in object names.
 */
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

// Both widths go to each value row, whichever kind of field it shows.
constexpr int kNumberWidth = 96;
constexpr int kChoiceWidth = 280;

// Bit fields of one parameter share its name, so the bit is appended to keep the keys apart: bit
// 10 of LOG_BITMASK becomes "LOG_BITMASK:10".
QString checkKey(const EditableField& field) {
    return field.name + QLatin1Char(':') + QString::number(field.bit.value_or(0));
}

}  // namespace

QString loggingSectionTitle(LoggingSection section) {
    switch (section) {
        case LoggingSection::storage: return QStringLiteral("Storage");
        case LoggingSection::rateLimits: return QStringLiteral("Rate Limits");
        case LoggingSection::options: return QStringLiteral("Options");
    }
    // Reached only by a value outside the enum, since the switch covers each section.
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

LoggingSectionPanel::LoggingSectionPanel(VehicleConfigBloc* bloc, const LoggingBlock& block, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("loggingPanel-") + loggingSectionName(block.section));
    setFixedWidth(560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SectionTitle(loggingSectionTitle(block.section), this));
    auto* body = new QWidget;
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(2);
    column->addWidget(new ConfigPanel(body, this));
    if (!block.checks.empty()) {
        auto* checks = new QWidget(body);
        auto* flow = new FlowLayout(checks, 14, 8);
        for (const auto& field : block.checks) {
            auto* item = new QWidget(checks);
            item->setObjectName(checkKey(field));
            auto* row = new QHBoxLayout(item);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            auto* box = new ConfigCheckField(bloc, field, item);
            // Records the check box itself, not the item that wraps it with its label.
            _controls << box;
            row->addWidget(box);
            row->addWidget(new QLabel(fieldLabel(field), item));
            flow->addWidget(item);
        }
        content->addWidget(checks);
        // The gap separates checks from rows, so a block with checks alone ends without it.
        if (!block.values.empty()) content->addSpacing(10);
    }
    for (const auto& field : block.values) {
        auto* row = new FieldValueRow(bloc, field, kNumberWidth, kChoiceWidth, body);
        _controls << row->control();
        content->addWidget(row);
    }
}

}  // namespace kestrix
