#pragma once

#include <QPixmap>
#include <functional>

class QPainter;
class QWidget;

namespace kestrix {

// A widget's last drawing, shown again as it is while its content stays the same. Widgets over
// the map are repainted whenever the map beneath them is redrawn; with this, that costs a blit
// instead of laying out their texts again. The widget invalidates it whenever its content
// changes.
class PaintCache {
  public:
    void invalidate() { _drawing = QPixmap(); }
    // Draws the widget through `draw` when the drawing is stale (or the widget's size or pixel
    // ratio changed), then shows the drawing. Called from the widget's paint event.
    void paint(QWidget& widget, const std::function<void(QPainter&)>& draw);

  private:
    QPixmap _drawing;
};

}  // namespace kestrix
