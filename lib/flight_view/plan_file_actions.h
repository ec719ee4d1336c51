#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "flight_view/planning_toolbar_context.h"
#include "mission/qgc_plan_codec.h"

namespace kestrix {

// The open and save dialogs for plan files, replaceable so the actions run without a real
// dialog. Both throw what the plan-file functions throw.
class PlanFileDialogs {
  public:
    virtual ~PlanFileDialogs() = default;
    // The plan in the chosen file, decoded off the event loop; none when cancelled. A file
    // the codec refuses throws QgcPlanException.
    virtual QCoro::Task<std::optional<MissionPlan>> open() = 0;
    // False when cancelled.
    virtual QCoro::Task<bool> save(QString text) = 0;
};

// The platform's file dialogs over the given window.
class QgcPlanFileDialogs : public PlanFileDialogs {
  public:
    explicit QgcPlanFileDialogs(QWidget* parent) : _parent(parent) {}
    QCoro::Task<std::optional<MissionPlan>> open() override;
    QCoro::Task<bool> save(QString text) override;

  private:
    QPointer<QWidget> _parent;
};

// Export and import of the plan as a QGroundControl plan file, with the operator's texts.
// Owned by the screen: an action that outlives it after a dialog stops without a word.
class PlanFileActions : public QObject {
    Q_OBJECT

  public:
    PlanFileActions(PlanningToolbarContext context, std::shared_ptr<PlanFileDialogs> dialogs,
                    QObject* parent);

    void setDialogs(std::shared_ptr<PlanFileDialogs> dialogs) { _dialogs = std::move(dialogs); }

    QCoro::Task<void> exportPlan();
    QCoro::Task<void> importPlan();

  private:
    PlanningToolbarContext _context;
    std::shared_ptr<PlanFileDialogs> _dialogs;
};

// The operator's text for a plan file the codec refused.
QString planImportProblemText(QgcPlanProblem problem);

}  // namespace kestrix
