/*
 * Computes and applies the places of two child widgets along the right edge of an area.
 * placeRightEdge is pure geometry; RightEdgeLayout measures the children, calls it and sets the
 * results. An event filter on the area and both children triggers a new pass when sizes or
 * visibility change.
 */
#include "flight_view/right_edge_layout.h"

#include <QEvent>
#include <algorithm>

namespace kestrix {

namespace {

constexpr int kEdge = 8;

}  // namespace

QSize rightEdgeLimit(QSize area) {
    return {std::max(0, area.width() - 2 * kEdge), std::max(0, area.height() - 2 * kEdge)};
}

RightEdgePlacement placeRightEdge(QSize area, QSize fleet, std::optional<QSize> commands) {
    const int w = area.width();
    const int h = area.height();
    RightEdgePlacement placement;
    placement.fleet = QRect(QPoint(w - kEdge - fleet.width(), kEdge), fleet);
    if (!commands) return placement;
    const int top = h - kEdge - commands->height();
    int right = w - kEdge;
    const bool panelHasSize = fleet.width() > 0 && fleet.height() > 0;
    // With an area of 600 × 300, a panel of 200 × 240 and a bar of 150 × 48, the bar's top is 300
    // - 8 - 48 = 244, less than 240 + 16 = 256. Its right edge moves to 600 - 8 - 200 - 8 = 384,
    // its left to 234.
    if (panelHasSize && top < fleet.height() + 2 * kEdge) right = w - kEdge - fleet.width() - kEdge;
    placement.commands = QRect(QPoint(right - commands->width(), top), *commands);
    return placement;
}

RightEdgeLayout::RightEdgeLayout(QWidget* area, QWidget* fleet) : QObject(area), _area(area), _fleet(fleet) {
    area->installEventFilter(this);
    watch(fleet);
    relayout();
}

void RightEdgeLayout::setCommands(QWidget* commands) {
    if (commands == _commands) return;
    // The former bar is no longer watched, so its events stop causing layout passes.
    if (_commands) _commands->removeEventFilter(this);
    _commands = commands;
    watch(commands);
    relayout();
}

void RightEdgeLayout::watch(QWidget* widget) {
    if (widget) widget->installEventFilter(this);
}

QSize RightEdgeLayout::childSize(QWidget* child, QSize limit) const {
    // A hidden panel measures 0 × 0, which lets the bar keep the right edge.
    if (!child || child->isHidden()) return {0, 0};
    const QSize hint = child->sizeHint().expandedTo(child->minimumSizeHint()).expandedTo(QSize(0, 0));
    return hint.boundedTo(limit);
}

void RightEdgeLayout::relayout() {
    if (!_area) return;
    const QSize limit = rightEdgeLimit(_area->size());
    const QSize fleet = childSize(_fleet, limit);
    std::optional<QSize> commands;
    // A hidden bar gets no placement and keeps its last geometry until it is shown.
    if (_commands && !_commands->isHidden()) commands = childSize(_commands, limit);
    const RightEdgePlacement placement = placeRightEdge(_area->size(), fleet, commands);
    if (_fleet) _fleet->setGeometry(placement.fleet);
    if (_commands && placement.commands) _commands->setGeometry(*placement.commands);
}

bool RightEdgeLayout::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            // relayout itself resizes the children, so only the area's own resize may lead to
            // another pass.
            if (watched == _area) relayout();
            break;
        case QEvent::LayoutRequest:
            // A child's new size hint reaches its parent, the area, as a layout request.
            relayout();
            break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (watched != _area) relayout();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrix
