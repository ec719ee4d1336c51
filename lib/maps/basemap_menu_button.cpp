/*
 * Draws the base-map menu from the state holder and sends the operator's choice back to it. A
 * click on a row closes the menu and adds a BasemapSelected event; the click itself marks nothing,
 * since the marks change when a state arrives on the stream and render() hands it to the rows. The
 * button keeps the last state it saw, so that it can tell a new request or failure from a repeated
 * state and show its message once.
 */
#include "maps/basemap_menu_button.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

#include "maps/basemap_texts.h"

namespace kestrix {

namespace {

constexpr int kRowHeight = 48;
constexpr int kRowWidth = 380;

// Three stacked sheets.
QIcon layersIcon() {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    auto sheet = [](double top) {
        QPolygonF shape;
        shape << QPointF(24, top) << QPointF(42, top + 9) << QPointF(24, top + 18) << QPointF(6, top + 9);
        return shape;
    };
    // Drawn from the bottom sheet up: tops at 20, 13 and 6 give sheets from 20 to 38, 13 to 31 and
    // 6 to 24, so the solid white one has to come last to cover the others.
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.drawPolygon(sheet(20));
    painter.drawPolygon(sheet(13));
    painter.setBrush(Qt::white);
    painter.drawPolygon(sheet(6));
    return QIcon(pixmap);
}

}  // namespace

BasemapMenuRow::BasemapMenuRow(BasemapKind kind, std::function<void()> choose, QWidget* parent)
    : QWidget(parent), _kind(kind), _choose(std::move(choose)) {
    setObjectName(QStringLiteral("basemap-menu-") + basemapKindName(kind));
    setFixedHeight(kRowHeight);
    setMinimumWidth(kRowWidth);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

QString BasemapMenuRow::title() const { return basemapTitle(_kind); }

void BasemapMenuRow::setLook(bool marked, const QString& subtitle) {
    // Every state is passed to all the rows, also while a download keeps changing the numbers; a
    // row whose look stays the same skips the repaint.
    if (marked == _marked && subtitle == _subtitle) return;
    _marked = marked;
    _subtitle = subtitle;
    // paintEvent cuts a long status line short, so the tooltip carries the full text.
    setToolTip(subtitle);
    update();
}

QSize BasemapMenuRow::sizeHint() const { return QSize(kRowWidth, kRowHeight); }

void BasemapMenuRow::enterEvent(QEnterEvent*) {
    _hover = true;
    update();
}

void BasemapMenuRow::leaveEvent(QEvent*) {
    _hover = false;
    update();
}

void BasemapMenuRow::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the row and released outside it chooses nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // Runs a copy, so the callable stays alive even if the choice ends up destroying this row.
    auto choose = _choose;
    if (choose) choose();
}

void BasemapMenuRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_hover) painter.fillRect(rect(), QColor(255, 255, 255, 24));
    const QColor accent(0x00, 0xD4, 0xFF);
    // The radio mark.
    const QPointF centre(24, height() / 2.0);
    painter.setPen(QPen(_marked ? accent : QColor(0xB0, 0xB0, 0xB0), 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 9, 9);
    if (_marked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(centre, 5, 5);
    }
    const int left = 48;
    const int textWidth = width() - left - 12;
    QFont titleFont = font();
    titleFont.setPixelSize(15);
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    painter.drawText(QRect(left, 5, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(title(), Qt::ElideRight, textWidth));
    QFont subtitleFont = font();
    subtitleFont.setPixelSize(12);
    painter.setFont(subtitleFont);
    painter.setPen(QColor(0x9A, 0x9A, 0x9A));
    painter.drawText(QRect(left, 25, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(subtitleFont).elidedText(_subtitle, Qt::ElideRight, textWidth));
}

BasemapMenuButton::BasemapMenuButton(std::shared_ptr<BasemapHolder> basemap, Message message, QWidget* parent)
    : QToolButton(parent),
      _basemap(std::move(basemap)),
      _message(std::move(message)),
      _state(_basemap->state()) {
    setObjectName(QStringLiteral("basemap-menu-button"));
    setToolTip(QStringLiteral("底圖"));
    setIcon(layersIcon());
    setIconSize(QSize(24, 24));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("basemap-menu"));
    for (BasemapKind kind : kBasemapListOrder) {
        auto* action = new QWidgetAction(_menu);
        auto* row = new BasemapMenuRow(kind, [this, kind] {
            // The row handles the mouse itself, so the menu does not close on its own as it does
            // for a plain action.
            _menu->close();
            _basemap->add(BasemapSelected{kind});
        });
        action->setDefaultWidget(row);
        _menu->addAction(action);
        // Indexed by enum value, not by place in the menu: the street map is listed first but sits
        // at index 1. A new kind needs a larger _rows as well.
        _rows[static_cast<int>(kind)] = row;
    }
    setMenu(_menu);
    render(_state);
    // _state was filled in the constructor, so a failure from before this button existed counts as
    // already seen and gives no message.
    _subscription = _basemap->stream().listen([this](const BasemapState& state) {
        const BasemapState previous = std::exchange(_state, state);
        render(state);
        // The counter decides, not the failure: choosing the same missing map again raises a new
        // message, while states that differ just in download progress stay silent.
        if (state.streetMapRequests != previous.streetMapRequests &&
            (state.streetMapFailure || state.streetMapDownload) && _message) {
            // A running download wins over a failure. Without one, the condition above guarantees
            // that streetMapFailure is set, so it can be dereferenced.
            _message(state.streetMapDownload ? QStringLiteral("離線街道圖下載中，完成前暫時改用衛星圖")
                                             : streetMapUnavailableText(*state.streetMapFailure) +
                                                   QStringLiteral("，暫時改用衛星圖"),
                     std::chrono::seconds(4));
        }
        if (state.globeFailures != previous.globeFailures && _message) {
            _message(QStringLiteral("3D 地圖無法載入，暫時改用衛星圖"), std::chrono::seconds(4));
        }
    });
}

BasemapMenuButton::~BasemapMenuButton() = default;

BasemapMenuRow* BasemapMenuButton::row(BasemapKind kind) const { return _rows[static_cast<int>(kind)]; }

void BasemapMenuButton::render(const BasemapState& state) {
    // Marks the map that is drawn, which differs from the operator's choice while that choice is
    // replaced.
    const BasemapKind shown = state.shown();
    for (BasemapKind kind : kBasemapListOrder) {
        _rows[static_cast<int>(kind)]->setLook(kind == shown, basemapSubtitle(kind, state));
    }
}

}  // namespace kestrix
