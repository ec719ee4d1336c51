#pragma once

#include <QWidget>
#include <functional>

#include "flight_view/drone_card_model.h"
#include "flight_view/paint_cache.h"

namespace kestrix {

// One vehicle of the fleet panel; a tap anywhere on it selects the vehicle.
class DroneCard : public QWidget {
    Q_OBJECT

  public:
    DroneCard(DroneCardModel model, std::function<void(int)> onTap, QWidget* parent = nullptr);

    const DroneCardModel& model() const { return _model; }
    void setModel(DroneCardModel model);
    void setOnTap(std::function<void(int)> onTap) { _onTap = std::move(onTap); }

    // The card's height at a width (the failsafe tags wrap).
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void draw(QPainter& painter);

    // Lays the failsafe tags out in lines within the width; the rectangles are relative to the
    // first line's top-left corner.
    std::vector<QRectF> tagRects(double width) const;

    DroneCardModel _model;
    std::function<void(int)> _onTap;
    bool _pressed = false;
    PaintCache _drawing;
};

}  // namespace kestrix
