/*
 * Lays the items out in a scrollable row over a band drawn once into a pixmap and copied from
 * there on repaint. addItem pairs an item with a divider at the same index in `_items` and
 * `_dividers`, and updateDividers relies on that pairing. One event filter serves three kinds of
 * object: items report being shown or hidden, the viewport delivers wheel turns, and the row
 * delivers the presses and moves that drag it.
 */
#include "flight_view/hud_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/status_colors.h"

namespace kestrix {

using namespace status_colors;

namespace {

// One wheel notch moves the row by three lines of this many pixels.
constexpr double kWheelLine = 20.0;
// Pixels of sideways movement before a press becomes a drag, so a slightly unsteady press leaves
// the row where it is.
constexpr double kDragThreshold = 4.0;

class HudDivider : public QWidget {
  public:
    // Mouse events pass through to the row, so a drag can also start on a divider.
    explicit HudDivider(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedWidth(HudBar::dividerWidth());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The line takes 56% of the height, centred: in a height of 100 it is 56 long and starts
        // at 22.
        const double h = height() * 0.56;
        painter.fillRect(QRectF(2, (height() - h) / 2, 1, h), withOpacity(kCyan, 0.22));
    }
};

// Five rising bars at the top right: decoration only.
class SignalTicks : public QWidget {
  public:
    explicit SignalTicks(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(30, 14);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The bars are 4, 6.5, 9, 11.5 and 14 px high, so the last just fills the widget; their
        // opacity rises from 0.35 to 0.75.
        for (int i = 0; i < 5; ++i) {
            const double h = 4 + i * 2.5;
            painter.fillRect(QRectF(i * 6, height() - h, 3, h), withOpacity(kCyan, 0.35 + i * 0.1));
        }
    }
};

}  // namespace

HudBar::HudBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    _scrollArea = new QScrollArea(this);
    _scrollArea->setObjectName(QStringLiteral("hud-scroll"));
    _scrollArea->setFrameShape(QFrame::NoFrame);
    // Lets the row fill the strip when its items need less room; the scroll bar gets a range once
    // they need more.
    _scrollArea->setWidgetResizable(true);
    _scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scrollArea->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; }"
        "QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:horizontal { height: 4px; background: transparent; margin: 0px; }"
        "QScrollBar::handle:horizontal { background: rgba(0, 212, 255, 90); border-radius: 2px; min-width: "
        "24px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }"));
    _scrollArea->viewport()->setAutoFillBackground(false);
    // Installed after the scroll area's own filter, so this one runs first and can take the wheel
    // before the default scrolling.
    _scrollArea->viewport()->installEventFilter(this);

    _row = new QWidget;
    _row->setAutoFillBackground(false);
    _row->installEventFilter(this);
    _rowLayout = new QHBoxLayout(_row);
    _rowLayout->setContentsMargins(rowMargin(), 0, rowMargin(), 0);
    _rowLayout->setSpacing(0);
    // This stretch stays last and packs the items to the left; addItem inserts in front of it.
    _rowLayout->addStretch(1);
    _scrollArea->setWidget(_row);

    _ticks = new SignalTicks(this);
    _ticks->raise();
}

// `count() - 1` is the index of the trailing stretch. On an empty row the divider goes to 0 and
// the item to 1, and the stretch moves to 2. The filter is what keeps the dividers right when the
// item is later shown or hidden.
void HudBar::addItem(QWidget* item) {
    auto* divider = new HudDivider(_row);
    _rowLayout->insertWidget(_rowLayout->count() - 1, divider);
    _rowLayout->insertWidget(_rowLayout->count() - 1, item);
    _items.append(item);
    _dividers.append(divider);
    item->installEventFilter(this);
    updateDividers();
}

int HudBar::shownDividerCount() const {
    return static_cast<int>(
        std::count_if(_dividers.begin(), _dividers.end(), [](QWidget* d) { return !d->isHidden(); }));
}

QScrollBar* HudBar::scrollBar() const { return _scrollArea->horizontalScrollBar(); }

// Items shown, hidden, shown give dividers off, off, on. isHidden() is used because isVisible() is
// also false while the strip itself is not on screen, which would turn off the dividers during
// set-up.
void HudBar::updateDividers() {
    bool anyBefore = false;
    for (qsizetype i = 0; i < _items.size(); ++i) {
        const bool shown = !_items[i]->isHidden();
        _dividers[i]->setVisible(shown && anyBefore);
        anyBefore = anyBefore || shown;
    }
}

// Redraws the band only when its size in device pixels or the pixel ratio changes; otherwise it
// copies just the dirty rectangles.
void HudBar::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (_band.size() != pixels || _band.devicePixelRatio() != ratio) {
        _band = QPixmap(pixels);
        _band.setDevicePixelRatio(ratio);
        // Scoped to this block, so it has finished with the pixmap before the pixmap is drawn
        // below.
        QPainter band(&_band);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(0x14, 0x1A, 0x24));
        gradient.setColorAt(1, QColor(0x0B, 0x0E, 0x14));
        band.fillRect(rect(), gradient);
        // A faint grid behind the readouts.
        const QColor grid = withOpacity(kCyan, 0.035);
        for (int x = 24; x < width(); x += 24) band.fillRect(QRect(x, 2, 1, height() - 2), grid);
        for (int y = 26; y < height(); y += 24) band.fillRect(QRect(0, y, width(), 1), grid);
        band.fillRect(QRectF(0, 0, width(), 1), withOpacity(kCyan, 0.55));
        band.fillRect(QRectF(0, 0, 64, 3), color(kCyan));
    }
    QPainter painter(this);
    for (const QRect& dirty : event->region()) {
        // The target is in logical pixels but the source in the pixmap's own, hence the scaling:
        // at ratio 2, a dirty area at x 10 and 20 wide is read from x 20 and 40 wide.
        painter.drawPixmap(dirty, _band, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio).toRect());
    }
}

void HudBar::resizeEvent(QResizeEvent*) {
    // The top 3 px stay clear of the scroll area for the accent lines drawn by paintEvent.
    _scrollArea->setGeometry(rect().adjusted(0, 3, 0, 0));
    _ticks->move(width() - _ticks->width() - 10, 8);
    _ticks->raise();
}

// Returns whether the row could be scrolled. A turn at either end of the range still counts as
// used, while a zero turn or a row that fits does not.
bool HudBar::scrollByWheel(QWheelEvent* event) {
    QScrollBar* bar = scrollBar();
    double delta = 0;
    // Pixel deltas, where the device gives them, are used as they are. Otherwise 120 angle units
    // make one notch of 3 × 20 = 60 px, and 40 units make 20 px. In both cases a horizontal part
    // wins over a vertical one.
    if (!event->pixelDelta().isNull()) {
        delta = event->pixelDelta().x() != 0 ? event->pixelDelta().x() : event->pixelDelta().y();
    } else {
        const QPoint angle = event->angleDelta();
        delta = (angle.x() != 0 ? angle.x() : angle.y()) / 120.0 * 3 * kWheelLine;
    }
    // The wheel turned away from the operator moves the row back towards its start.
    delta = -delta;
    if (delta == 0 || bar->maximum() <= bar->minimum()) return false;
    const double target = std::clamp(bar->value() + delta, static_cast<double>(bar->minimum()),
                                     static_cast<double>(bar->maximum()));
    bar->setValue(static_cast<int>(std::lround(target)));
    return true;
}

bool HudBar::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            // Dividers are not watched, so changing them in updateDividers does not lead back
            // here.
            if (watched != _row && watched != _scrollArea->viewport()) updateDividers();
            break;
        case QEvent::Wheel:
            if (watched == _scrollArea->viewport()) {
                if (scrollByWheel(static_cast<QWheelEvent*>(event))) return true;
                // Ignored but still filtered: the scroll area does not handle it itself, and the
                // event can go on to a parent.
                event->ignore();
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
            if (watched == _row) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                _pressed = true;
                _dragging = false;
                // Global coordinates are needed because the row moves under the pointer while it
                // scrolls, which would distort positions local to it.
                _pressX = mouse->globalPosition().x();
                _pressOffset = scrollBar()->value();
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (watched == _row && _pressed) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const double dx = mouse->globalPosition().x() - _pressX;
                if (!_dragging && std::abs(dx) >= kDragThreshold) _dragging = true;
                // Computed from the offset at the press, not step by step, so rounding does not
                // add up. From offset 100, a drag of 30 px to the right gives 70. The scroll bar
                // limits values outside its range.
                if (_dragging) scrollBar()->setValue(_pressOffset - static_cast<int>(std::lround(dx)));
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (watched == _row && _pressed) {
                _pressed = false;
                _dragging = false;
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrix
