#pragma once

#include <QString>

#include "vehicle_setup/summary/config_summary.h"

namespace kestrix {

// The label of a summary row, with its instance number where the field carries one.
QString rowLabel(const SummaryRow& row);
// The display text of a summary value; "—" when unknown.
QString valueText(const SummaryValue& value);
QString summaryCardTitle(SummaryComponent component);

}  // namespace kestrix
