#pragma once

#include <QString>
#include <typeinfo>

namespace kestrix {

// A readable C++ type name ("kestrix::TelemetryBloc") for diagnostics.
QString typeName(const std::type_info& type);

}  // namespace kestrix
