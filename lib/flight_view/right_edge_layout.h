#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <optional>

namespace kestrix {

struct RightEdgePlacement {
    QRect fleet;
    std::optional<QRect> commands;

    bool operator==(const RightEdgePlacement&) const = default;
};

// The room each child of an area gets: the area less 8 px on every side, never negative.
QSize rightEdgeLimit(QSize area);

// The fleet panel at the top right, 8 px from both edges; the command bar at the bottom, 8 px
// from the edge, at the right edge unless its top would come within 8 px of a panel that has
// a size, in which case it stands 8 px left of the panel. Sizes are the children's own,
// already held within rightEdgeLimit.
RightEdgePlacement placeRightEdge(QSize area, QSize fleet, std::optional<QSize> commands);

// Keeps the fleet panel and the flight command bar of a view area in their places as the area
// and the children change size. The children are ordinary children of the area, so the rest
// of the area stays free for the map's pointer input.
class RightEdgeLayout : public QObject {
    Q_OBJECT

  public:
    RightEdgeLayout(QWidget* area, QWidget* fleet);

    // The command bar, or null for none.
    void setCommands(QWidget* commands);
    QWidget* commands() const { return _commands; }

    // Places both children now.
    void relayout();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QSize childSize(QWidget* child, QSize limit) const;
    void watch(QWidget* widget);

    QPointer<QWidget> _area;
    QPointer<QWidget> _fleet;
    QPointer<QWidget> _commands;
};

}  // namespace kestrix
