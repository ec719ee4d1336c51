#pragma once

#include <QPointer>
#include <memory>

#include "maps/basemap_bloc.h"
#include "maps/map_control_panel.h"

class QToolButton;

namespace kestrix {

// The compact switch on the map: "街道", "衛星" and "3D" in one column. The shown base map is
// highlighted; a base map that cannot be had at all is greyed and explains why in its tooltip.
class MapBasemapSwitcher : public MapControlPanel {
    Q_OBJECT

  public:
    explicit MapBasemapSwitcher(std::shared_ptr<BasemapHolder> basemap, QWidget* parent = nullptr);

    QToolButton* button(BasemapKind kind) const;

  private:
    void render(const BasemapState& state);

    std::shared_ptr<BasemapHolder> _basemap;
    QToolButton* _buttons[3] = {};
    Subscription _subscription;
};

}  // namespace kestrix
