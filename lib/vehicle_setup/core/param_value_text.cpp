/*
 * Turns an optional parameter value into short text, choosing whole or decimal form by the storage
 * type, or by the value itself when no type is given.
 */
#include "vehicle_setup/core/param_value_text.h"

#include <cmath>

namespace kestrix {

QString formatParamValue(std::optional<double> value, std::optional<ParameterType> type) {
    if (!value) return QStringLiteral("—");
    const double v = *value;
    if (type && isIntegerType(*type)) return QString::number(std::llround(v));
    if (!type && std::isfinite(v) && v == std::round(v)) return QString::number(std::llround(v));
    QString text = QString::number(v, 'f', 4);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) text.chop(1);
        if (text.endsWith(u'.')) text.chop(1);
    }
    // A tiny negative such as -0.00001 rounds to "-0.0000" and is trimmed to "-0".
    if (text == QStringLiteral("-0")) text = QStringLiteral("0");
    return text;
}

}  // namespace kestrix
