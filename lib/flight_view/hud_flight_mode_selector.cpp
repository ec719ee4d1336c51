/*
 * Shows the current flight mode and opens a menu above itself to choose another. The menu and a
 * barrier that catches outside presses are children of the window, not of the selector, so their
 * position, visibility and deletion are managed here by hand. `_menuShown` records that the menu
 * is wanted, while syncOverlay decides whether it can be on screen now. Opening runs through
 * buildMenu, placeMenu and syncOverlay, and the event filter repeats the placing when the selector
 * or an ancestor moves.
 */
#include "flight_view/hud_flight_mode_selector.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "core/status_colors.h"
#include "core/status_icon.h"
#include "flight_view/flight_mode_menu.h"
#include "flight_view/tap_barrier.h"
#include "telemetry/flight_mode_display_name.h"

namespace kestrix {

using namespace status_colors;

namespace {

constexpr double kPadLeft = 10;
constexpr double kPadRight = 6;
constexpr double kCaptionGap = 6;
constexpr double kBoxHeight = 28;
constexpr double kBoxInset = 8;
constexpr double kArrow = 18;
constexpr int kMenuGap = 8;

}  // namespace

HudFlightModeSelector::HudFlightModeSelector(HudFlightModeSelectorContent content, OnSelected onSelected,
                                             QWidget* parent)
    : QWidget(parent), _content(std::move(content)), _onSelected(std::move(onSelected)) {
    setObjectName(QStringLiteral("hud-flight-mode-selector"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    applyContent();
}

// The window would otherwise keep the overlay widgets alive, with callbacks that capture this
// selector.
HudFlightModeSelector::~HudFlightModeSelector() { destroyOverlay(); }

// Equal content returns early, which spares an open menu from being rebuilt. New content rebuilds
// the open menu if there is still something to choose, and otherwise hides it at once.
void HudFlightModeSelector::setContent(HudFlightModeSelectorContent content) {
    if (content == _content) return;
    _content = std::move(content);
    applyContent();
    update();
    if (!_menuShown) return;
    if (canOpen()) {
        buildMenu();
        return;
    }
    // Nothing of the menu stays on screen; the menu itself goes after this turn, unless the
    // selector can open again by then.
    syncOverlay(isVisible());
    // The conditions are tested again when the timer fires, as content set in the meantime may
    // have made the menu usable. With `this` as context, the call is dropped if the selector is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && !canOpen() && _menuShown) close();
    });
}

// Derives what depends on the content: colours, texts, width, tooltip and cursor. The mode's
// display name is measured once here and reused by paintEvent.
void HudFlightModeSelector::applyContent() {
    const QColor accent = canOpen() ? color(kCyan) : color(kMuted);
    _caption = HudCaption(QStringLiteral("模式"), accent);
    _displayName = flightModeDisplayName(_content.label, _content.autopilot);
    const double textWidth = QFontMetricsF(hudValueFont(16)).horizontalAdvance(_displayName);
    // The wider of caption and box decides. A name 60 px wide needs a box of 8 + 60 + 4 + 18 + 4 =
    // 94, or 110 with the padding; `_content.width` acts as a minimum.
    const double natural =
        kPadLeft + std::max(_caption.width(), kBoxInset + textWidth + 4 + kArrow + 4) + kPadRight;
    setFixedWidth(std::max(_content.width, static_cast<int>(std::ceil(natural))));
    setToolTip(canOpen() ? QStringLiteral("選擇飛行模式") : QStringLiteral("等待飛控回報模式能力"));
    if (canOpen()) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

QSize HudFlightModeSelector::sizeHint() const { return {width(), 84}; }

void HudFlightModeSelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = canOpen() ? color(kCyan) : color(kMuted);
    const double inner = std::max(0.0, width() - kPadLeft - kPadRight);
    // Centres the caption, the gap and the box vertically as one block.
    const double top = (height() - (HudCaption::kHeight + kCaptionGap + kBoxHeight)) / 2;
    _caption.paint(painter, QPointF(kPadLeft, top), inner);

    const QRectF box(kPadLeft, top + HudCaption::kHeight + kCaptionGap, inner, kBoxHeight);
    painter.setPen(QPen(withOpacity(accent, 0.45), 1));
    painter.setBrush(withOpacity(accent, _pressed ? 0.24 : 0.12));
    // Moved in by half a pixel so that the 1 px outline falls on whole pixels and stays inside the
    // box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    const QRectF arrowBox(box.right() - kArrow - 4, box.center().y() - kArrow / 2, kArrow, kArrow);
    // The menu opens upwards, so the arrow points up while it is closed and down while it is open.
    paintStatusIcon(painter, _menuShown ? StatusIcon::arrowDropDown : StatusIcon::arrowDropUp, arrowBox,
                    accent);
    painter.setFont(hudValueFont(16));
    painter.setPen(accent);
    painter.drawText(
        QRectF(box.left() + kBoxInset, box.top(), arrowBox.left() - box.left() - kBoxInset, box.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _displayName);
}

// A left press only arms the selector; the release toggles the menu. Other presses, and those
// while there is nothing to open, go to the base class.
void HudFlightModeSelector::mousePressEvent(QMouseEvent* event) {
    if (!canOpen() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _pressed = true;
    update();
    event->accept();
}

void HudFlightModeSelector::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _pressed = false;
    update();
    // Releasing outside the selector cancels the tap.
    if (rect().contains(event->position().toPoint())) toggle();
}

void HudFlightModeSelector::toggle() {
    if (!canOpen()) return;
    if (_menuShown) {
        close();
    } else {
        openMenu();
    }
}

// Needs a window other than the selector itself to hold the overlay. `_menuShown` is set before
// buildMenu, because syncOverlay reads it to decide whether to show the new widgets.
void HudFlightModeSelector::openMenu() {
    if (!window() || window() == this) return;
    _menuShown = true;
    // Covers the window under the menu and closes it on a press anywhere outside the menu.
    _barrier = new TapBarrier([this] { close(); }, window());
    _barrier->setObjectName(QStringLiteral("flight-mode-menu-barrier"));
    _barrier->setGeometry(window()->rect());
    buildMenu();
    watchAncestors(true);
    update();
}

void HudFlightModeSelector::buildMenu() {
    // The old menu is deleted later, since the call may come from within one of its own event
    // handlers.
    if (_menu) _menu->deleteLater();
    _menu = new FlightModeMenu(
        width(), _content.label, _content.autopilot, _content.modes,
        [this](const FlightModeChoice& choice) { choose(choice); }, window());
    placeMenu();
}

// The overlay is on screen only if it is wanted, has something to offer and its selector is shown.
// The caller passes the last condition, because hideEvent needs to force it to false.
void HudFlightModeSelector::syncOverlay(bool selectorShown) {
    // The barrier and the menu are shown and hidden together: a menu on screen without its
    // barrier would let taps through to the map below.
    const bool shown = _menuShown && canOpen() && selectorShown;
    if (_barrier) _barrier->setVisible(shown);
    if (_menu) _menu->setVisible(shown);
    if (shown) {
        // The order matters: the menu is raised after the barrier, which would otherwise cover it
        // and take its taps.
        _barrier->raise();
        if (_menu) _menu->raise();
    }
}

// Harmless when called twice. The flag is cleared first, so a Move or Resize during the closing
// does not place the menu again.
void HudFlightModeSelector::close() {
    if (!_menuShown) return;
    _menuShown = false;
    watchAncestors(false);
    destroyOverlay();
    update();
}

void HudFlightModeSelector::destroyOverlay() {
    // Gone from the screen at once; deleted later, as the tap that closes may come from them.
    for (QWidget* widget : {static_cast<QWidget*>(_barrier), static_cast<QWidget*>(_menu)}) {
        if (!widget) continue;
        widget->hide();
        widget->deleteLater();
    }
    _barrier = nullptr;
    _menu = nullptr;
}

// Closes before reporting, so if the callback sets new content, setContent finds no open menu to
// rebuild. Deferred deletion keeps the menu, whose callback is still running, alive until this
// returns.
void HudFlightModeSelector::choose(const FlightModeChoice& choice) {
    close();
    if (_onSelected) _onSelected(choice);
}

// Works in window coordinates, since the overlay belongs to the window. With the selector's top at
// 600 and a menu 200 high, the menu goes to 600 - 8 - 200 = 392.
void HudFlightModeSelector::placeMenu() {
    if (!_menu || !window()) return;
    if (_barrier) _barrier->setGeometry(window()->rect());
    const QPoint corner = mapTo(window(), QPoint(0, 0));
    _menu->move(corner.x(), corner.y() - kMenuGap - _menu->height());
    syncOverlay(isVisible());
}

// Old filters are removed first, so repeated calls do not leave stale ones behind. The whole chain
// up to the window is watched because scrolling moves an ancestor: the selector's position within
// its parent stays the same and it gets no Move event itself.
void HudFlightModeSelector::watchAncestors(bool watch) {
    for (const auto& widget : _watched) {
        if (widget) widget->removeEventFilter(this);
    }
    _watched.clear();
    if (!watch) return;
    for (QWidget* widget = this; widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        _watched.append(widget);
        if (widget->isWindow()) break;
    }
}

bool HudFlightModeSelector::eventFilter(QObject* watched, QEvent* event) {
    if (_menuShown && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // The strip scrolled or the window changed: the menu follows the selector.
        placeMenu();
    }
    // The event is only observed, so the watched widgets still handle their own moves and resizes.
    return QWidget::eventFilter(watched, event);
}

// Hiding the selector does not hide widgets owned by the window, so it is done here. `_menuShown`
// stays set, which lets showEvent bring the menu back.
void HudFlightModeSelector::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    syncOverlay(false);
}

void HudFlightModeSelector::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The selector may have moved while hidden, so the menu is placed afresh, which also shows it.
    if (_menuShown && canOpen()) placeMenu();
}

}  // namespace kestrix
