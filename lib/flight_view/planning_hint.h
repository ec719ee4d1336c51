#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "mission/mission_planning_state.h"

namespace kestrix {

class MissionHintBanner;

// What the planning hint over the map says: the latest notice first, else what the picking
// tool expects (waypoint, then take-off, then landing); none when there is nothing to say.
std::optional<QString> planningHintText(const MissionPlanningState& state);

// The planning hint's place in the banner column: the banner centred, 12 px below the banner
// above it. Hidden while it has no text. Pointer events go through to the map.
class PlanningHint : public QWidget {
    Q_OBJECT

  public:
    explicit PlanningHint(QWidget* parent = nullptr);

    // None hides the hint.
    void setText(const std::optional<QString>& text);
    std::optional<QString> text() const;

    MissionHintBanner* banner() const { return _banner; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeBanner();

    MissionHintBanner* _banner;
};

}  // namespace kestrix
