#pragma once

#include <QFlags>

namespace kestrix {

// The operator gestures a map view answers to.
enum class MapInteraction {
    DragPan = 0x01,            // one pointer drags the map
    FlingPan = 0x02,           // the map glides on after a fast release
    PinchMove = 0x04,          // two fingers move the map
    PinchZoom = 0x08,          // two fingers spread or close
    Rotate = 0x10,             // two fingers turn the map
    DoubleTapZoom = 0x20,      // a double click or double tap zooms in one step
    DoubleTapDragZoom = 0x40,  // the second tap of a double tap held and dragged up or down
    ScrollWheelZoom = 0x80,
};
Q_DECLARE_FLAGS(MapInteractions, MapInteraction)
Q_DECLARE_OPERATORS_FOR_FLAGS(MapInteractions)

inline constexpr MapInteractions kAllMapInteractions = MapInteractions(0xFF);

}  // namespace kestrix
