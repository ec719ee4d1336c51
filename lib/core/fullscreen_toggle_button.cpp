/*
 * Draws the button's icons in code and keeps icon and tool tip in step with the window. A click
 * only requests the switch; the picture changes when the window reports a new state, which arrives
 * through an event filter installed on it. watchWindow() moves that filter to the current window
 * and rereads its state, at construction, on each show and on a change of parent.
 */
#include "core/fullscreen_toggle_button.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "core/desktop_fullscreen.h"

namespace kestrix {

namespace {

// Four corner brackets, pointing out (enter full screen) or in (leave it).
QIcon cornersIcon(bool inward) {
    QIcon icon;
    for (int size : {24, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xE2, 0xE2, 0xE9), size / 12.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        const double a = size * 0.2;
        const double b = size * 0.8;
        const double arm = size * 0.2;
        const double offset = inward ? arm : 0.0;
        QPainterPath path;
        // Each corner: the bracket's vertex sits at the corner (outward) or moved in by one arm.
        const struct {
            // The signs dx and dy point from the corner towards the middle of the icon.
            double x, y, dx, dy;
        } corners[] = {{a, a, 1, 1}, {b, a, -1, 1}, {a, b, 1, -1}, {b, b, -1, -1}};
        for (const auto& c : corners) {
            // At size 24 an arm is 4.8 long. Pointing out, the top left vertex is at 4.8 with its
            // arms reaching to 9.6; pointing in, the vertex is at 9.6 and the arms reach back to
            // 4.8.
            const double vx = c.x + c.dx * offset;
            const double vy = c.y + c.dy * offset;
            const double sx = inward ? -c.dx : c.dx;
            const double sy = inward ? -c.dy : c.dy;
            path.moveTo(vx, vy + sy * arm);
            path.lineTo(vx, vy);
            path.lineTo(vx + sx * arm, vy);
        }
        painter.drawPath(path);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

FullscreenToggleButton::FullscreenToggleButton(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("fullscreenToggleButton"));
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    setCursor(Qt::PointingHandCursor);
    setFullScreenShown(false);
    // Whatever the initial state, show the right icon from the start.
    setIcon(cornersIcon(false));
    setToolTip(QStringLiteral("全螢幕 (F11)"));
    connect(this, &QToolButton::clicked, this, [this] { toggleDesktopFullscreen(*this); });
    watchWindow();
}

FullscreenToggleButton::~FullscreenToggleButton() {
    // The QPointer is null once the window has been destroyed, so a dead window is not touched.
    if (_window) {
        _window->removeEventFilter(this);
    }
}

void FullscreenToggleButton::watchWindow() {
    QWidget* window = desktopWindowOf(*this);
    // The former window may live on, so the filter is taken off it before the new one is watched.
    if (window != _window) {
        if (_window) {
            _window->removeEventFilter(this);
        }
        _window = window;
        _window->installEventFilter(this);
    }
    setFullScreenShown(_window->isFullScreen());
}

void FullscreenToggleButton::setFullScreenShown(bool fullScreen) {
    // The icon test lets the first call through, although the flag already holds false by then.
    if (fullScreen == _isFullScreen && !icon().isNull()) {
        return;
    }
    _isFullScreen = fullScreen;
    setIcon(cornersIcon(fullScreen));
    setToolTip(fullScreen ? QStringLiteral("離開全螢幕 (Esc)") : QStringLiteral("全螢幕 (F11)"));
}

bool FullscreenToggleButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::WindowStateChange) {
        setFullScreenShown(_window->isFullScreen());
    }
    // The state change is only observed; the base class decides the result.
    return QToolButton::eventFilter(watched, event);
}

void FullscreenToggleButton::showEvent(QShowEvent* event) {
    // A change of parent is reported only to the widget that was moved. When an ancestor went to
    // another window instead, the button catches up here.
    watchWindow();
    QToolButton::showEvent(event);
}

bool FullscreenToggleButton::event(QEvent* event) {
    // Moved into another window: follow that one.
    if (event->type() == QEvent::ParentChange) {
        watchWindow();
    }
    return QToolButton::event(event);
}

}  // namespace kestrix
