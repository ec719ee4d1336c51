#pragma once

#include <functional>

#include "maps/map_control_panel.h"

class QToolButton;

namespace kestrix {

// A compact pair of buttons on the map: zoom in ("放大") above zoom out ("縮小"), on the
// panel of the on-map controls with a thin divider between them.
class MapZoomButtons : public MapControlPanel {
    Q_OBJECT

  public:
    MapZoomButtons(std::function<void()> onZoomIn, std::function<void()> onZoomOut,
                   QWidget* parent = nullptr);

    QToolButton* zoomIn() const { return _in; }
    QToolButton* zoomOut() const { return _out; }

  private:
    QToolButton* _in = nullptr;
    QToolButton* _out = nullptr;
};

}  // namespace kestrix
