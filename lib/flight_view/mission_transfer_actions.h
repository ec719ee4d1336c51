#pragma once

#include <QObject>
#include <functional>

#include <qcoro/qcorotask.h>

#include "flight_view/planning_toolbar_context.h"

namespace kestrix {

// Asks whether to delete the plan here only or on the vehicle too; completes with
// `cancelled` when closed without a choice. It must not be a coroutine lambda with captures.
using MissionDeleteAsk = std::function<QCoro::Task<MissionDeleteChoice>()>;

// Upload, download and deletion of the plan for the selected vehicle. The planning state
// holder runs the transfers and reports them in its notice; these only address them.
class MissionTransferActions : public QObject {
    Q_OBJECT

  public:
    MissionTransferActions(PlanningToolbarContext context, QObject* parent);

    // Deletion waits for the operator's answer; without a way to ask there is none.
    void setDeleteAsk(MissionDeleteAsk ask) { _deleteAsk = std::move(ask); }
    bool canDelete() const { return static_cast<bool>(_deleteAsk); }

    // Filled from the selection at the moment of the tap; without a selection the event
    // still goes out and the holder answers with its notice.
    void requestTransfer(bool download);
    QCoro::Task<void> deletePlan();

  private:
    PlanningToolbarContext _context;
    MissionDeleteAsk _deleteAsk;
};

}  // namespace kestrix
