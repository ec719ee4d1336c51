/*
 * Converts status texts in two steps: the core's record becomes a value before the record is
 * released, and that value becomes the model.
 */
#include "native/status_text.h"

#include "native/char_array.h"

namespace kestrix {

StatusText StatusText::fromNative(const KestrixStatusText& record) {
    return StatusText{VehicleId::fromNative(record.vehicle), record.component, record.severity,
                      readCharArray(record.text)};
}

StatusTextModel StatusTextModel::fromNative(const StatusText& text) {
    return StatusTextModel{text.vehicle.system, text.severity, text.text};
}

}  // namespace kestrix
