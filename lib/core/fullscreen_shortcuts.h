#pragma once

#include <QWidget>

namespace kestrix {

// Holds the application's pages and gives them F11 (toggle full screen) and Esc (leave full
// screen), both without modifier keys, key repeats included. It takes the keyboard focus when
// it is first shown, so the keys work while no control has focus, and it acts on key presses
// inside `child` that the focused control leaves unhandled.
class FullscreenShortcuts : public QWidget {
    Q_OBJECT

public:
    explicit FullscreenShortcuts(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return _child; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _child;
    bool _shownOnce = false;
};

}  // namespace kestrix
