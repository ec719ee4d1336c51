#pragma once

#include <QPointer>
#include <QToolButton>

namespace kestrix {

// The app-bar button that switches the desktop window in and out of full screen. Its icon and
// tool tip follow the window however full screen was entered (this button, F11, the window
// manager).
class FullscreenToggleButton : public QToolButton {
    Q_OBJECT

public:
    explicit FullscreenToggleButton(QWidget* parent = nullptr);
    ~FullscreenToggleButton() override;

    bool isFullScreenShown() const { return _isFullScreen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void watchWindow();
    void setFullScreenShown(bool fullScreen);

    bool _isFullScreen = false;
    QPointer<QWidget> _window;
};

}  // namespace kestrix
