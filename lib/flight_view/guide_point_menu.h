#pragma once

#include <QPointF>
#include <QWidget>
#include <functional>

namespace kestrix {

// The menu beside a guide point: "飛行到此" (with a fly action), "偵察" (with a recon action)
// and "取消". Every press on it is reported with its global position before a button acts, so
// the map can swallow the tap that would otherwise follow.
class GuidePointMenu : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kButtonHeight = 38;
    static constexpr int kWidth = 112;

    GuidePointMenu(std::function<void()> onFly, std::function<void()> onRecon, std::function<void()> onCancel,
                   std::function<void(QPointF)> onPointerDown, QWidget* parent = nullptr);

    int buttonCount() const { return _buttons; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    std::function<void(QPointF)> _onPointerDown;
    int _buttons = 0;
};

}  // namespace kestrix
