#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "mission/mission_plan.h"
#include "mission/mission_sidebar_row.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kestrix {

// The rows the sidebar lists for a plan, in order, with the row index each one edits.
struct MissionSidebarEntry {
    int index = 0;
    MissionRowContent content;
};
std::vector<MissionSidebarEntry> missionSidebarEntries(const MissionPlan& plan);

// The list of the plan's items beside the map while planning: take-off, route points,
// landing and return home, each a row whose fields edit it. It never changes the plan
// itself: every edit hands the edited plan (even an unchanged one) to `onChanged`, and the
// owner gives it the plan to show next.
class MissionPlanSidebar : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 300;

    explicit MissionPlanSidebar(std::function<void(const MissionPlan&)> onChanged, QWidget* parent = nullptr);

    void setPlan(const MissionPlan& plan);
    const MissionPlan& plan() const { return _plan; }
    std::optional<int> selectedIndex() const { return _selectedIndex; }

    // The shown rows in order.
    std::vector<MissionSidebarRow*> rows() const;
    QLabel* emptyText() const { return _empty; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();
    void apply(const MissionRowEdit& edit, int index);

    std::function<void(const MissionPlan&)> _onChanged;
    MissionPlan _plan;
    std::optional<int> _selectedIndex;
    QLabel* _empty;
    QScrollArea* _scroll;
    QWidget* _list;
    QVBoxLayout* _listLayout;
    std::map<QString, MissionSidebarRow*> _rowsByKey;
    std::vector<std::pair<int, MissionSidebarRow*>> _shown;
};

}  // namespace kestrix
