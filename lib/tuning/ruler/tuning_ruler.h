#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "vehicle_setup/tuning_config/tuning_gain.h"
#include "tuning/ruler/tuning_ruler_scale.h"

namespace kestrix {

// Edits one gain on a horizontal scale: the value in a box at the centre, step ticks below,
// picked by dragging the scale, tapping a label or the arrows. It only reports picks (always on
// the gain's grid and accepted by it); the owner writes them and hands the new value back.
class TuningRuler final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 54;
    static constexpr int kArrowWidth = 22;

    using OnChanged = std::function<void(double)>;

    TuningRuler(TuningGain gain, double value, OnChanged onChanged = {}, std::optional<QString> unit = std::nullopt,
                std::optional<QColor> highlight = std::nullopt, QWidget* parent = nullptr);

    void setValue(double value);
    // Without an action the ruler is read-only; a drag under way ends without a pick.
    void setOnChanged(OnChanged onChanged);
    void setHighlight(std::optional<QColor> highlight);
    bool isRulerEnabled() const { return static_cast<bool>(_onChanged); }
    double dragOffset() const { return _dragOffset; }
    // The scale's current ticks and labels (positions from the scale's left edge).
    TuningRulerScale scale() const;
    // The text in the value box.
    QString valueText() const;
    // The value an arrow picks (-1 left, +1 right); none when it has no action.
    std::optional<double> arrowTarget(int direction) const;

    // Gesture steps, also driven by the mouse.
    void dragBy(double dx);
    void endDrag();
    void cancelDrag();
    void pressArrow(int direction);
    // Taps the label whose box holds `scaleX`; false when none may be tapped there.
    bool tapLabelAt(double scaleX);

    QSize sizeHint() const override { return {360, kHeight}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    double scaleWidth() const;
    QRectF scaleRect() const;
    void pick(double value);

    TuningGain _gain;
    double _value;
    OnChanged _onChanged;
    std::optional<QString> _unit;
    std::optional<QColor> _highlight;
    double _dragOffset = 0;
    std::optional<QPointF> _pressPoint;
    bool _dragging = false;
};

}  // namespace kestrix
