#pragma once

#include <QObject>
#include <memory>
#include <vector>

#include "flight_view/logo_menu.h"
#include "flight_view/mission_transfer_actions.h"
#include "flight_view/plan_file_actions.h"
#include "flight_view/planning_toolbar_context.h"

class QWidget;

namespace kestrix {

// The rows of the mission-planning menu below "回到主選單": transfers, plan files and the
// planning tools. Each row checks what the plan needs before it tells the planning state
// holder, and tells the operator why when it does not.
class PlanningToolbar : public QObject {
    Q_OBJECT

  public:
    // `screen` parents the file dialogs and owns this toolbar.
    PlanningToolbar(PlanningToolbarContext context, QWidget* screen);

    // From the current planning state; rebuilt with it.
    std::vector<LogoMenuItem> rows();

    void setFileDialogs(std::shared_ptr<PlanFileDialogs> dialogs) { _files->setDialogs(std::move(dialogs)); }
    void setDeleteAsk(MissionDeleteAsk ask) { _transfers->setDeleteAsk(std::move(ask)); }

    void onTakeoffPointTap();
    void onWaypointTap();
    void onLandingTap();
    void onReturnTap();

    PlanFileActions* files() const { return _files; }
    MissionTransferActions* transfers() const { return _transfers; }

  private:
    // The landing and return-home rows need a take-off point and a route point first.
    bool checkRouteStarted(const MissionPlan& plan);

    PlanningToolbarContext _context;
    PlanFileActions* _files;
    MissionTransferActions* _transfers;
};

}  // namespace kestrix
