#pragma once

namespace kestrix {

// The state of the setup page's parameter download.
enum class VehicleConfigStatus { loading, ready, failed };

// How a parameter's edit stands: the setup controls and the parameter table colour it.
enum class FieldMark { none, pending, writing, failed };

}  // namespace kestrix
