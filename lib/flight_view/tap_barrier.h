#pragma once

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <functional>

namespace kestrix {

// The layer under an open menu: it takes a press anywhere on it and reports it, so the menu
// closes instead of the press reaching what lies below.
class TapBarrier : public QWidget {
  public:
    TapBarrier(std::function<void()> onTap, QWidget* parent) : QWidget(parent), _onTap(std::move(onTap)) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        // The tap may delete this layer.
        auto onTap = _onTap;
        onTap();
    }
    void wheelEvent(QWheelEvent*) override {}

  private:
    std::function<void()> _onTap;
};

}  // namespace kestrix
