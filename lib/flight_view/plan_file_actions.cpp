/*
 * Runs plan export and import as coroutines around a file dialog. Each checks the planning state
 * first, closes the menu, waits for the dialog and then reports through the snack bar. Failures
 * become a text inside the handlers, and the shared tail shows it only if this object still
 * exists. A cancelled dialog ends the action silently.
 */
#include "flight_view/plan_file_actions.h"

#include <QLoggingCategory>
#include <exception>

#include "mission/qgc_plan_file.h"
#include "mission/qgc_plan_file_dialogs.h"

namespace kestrix {

namespace {
Q_LOGGING_CATEGORY(lcPlanFile, "mission.plan_file")
}  // namespace

QCoro::Task<std::optional<MissionPlan>> QgcPlanFileDialogs::open() {
    // The dialog runs its own event loop: the window may be gone when it returns.
    QWidget* parent = _parent;
    co_return co_await openQgcPlanFile(parent);
}

QCoro::Task<bool> QgcPlanFileDialogs::save(QString text) {
    QWidget* parent = _parent;
    co_return co_await saveQgcPlanFile(parent, std::move(text));
}

QString planImportProblemText(QgcPlanProblem problem) {
    switch (problem) {
        case QgcPlanProblem::notAPlanFile:
            return QStringLiteral("這不是 QGroundControl 任務檔");
        case QgcPlanProblem::empty:
            return QStringLiteral("任務檔沒有可匯入的航點，未變更本機任務");
        case QgcPlanProblem::notRepresentable:
            return QStringLiteral("這份任務檔含有目前無法保留的項目，未變更本機任務");
    }
    // Reached only for a value outside the cases above, which gets the general text.
    return QStringLiteral("這不是 QGroundControl 任務檔");
}

PlanFileActions::PlanFileActions(PlanningToolbarContext context, std::shared_ptr<PlanFileDialogs> dialogs,
                                 QObject* parent)
    : QObject(parent), _context(std::move(context)), _dialogs(std::move(dialogs)) {}

QCoro::Task<void> PlanFileActions::exportPlan() {
    // A copy, so the exported plan stays as it was at the tap.
    const MissionPlan plan = _context.planning->state().plan;
    if (!plan.takeoff) {
        _context.snack(QStringLiteral("尚無任務可匯出"));
        co_return;
    }
    const DroneStatus* vehicle = _context.telemetry->state().selected();
    // Without a selected vehicle, or with any autopilot other than ArduPilot, the file is written
    // for PX4.
    const int firmware =
        vehicle && vehicle->autopilot == AutopilotKind::arduPilot ? kQgcFirmwareArduPilot : kQgcFirmwarePx4;
    QString text;
    // Encoding comes before the menu is closed and the dialog opened, so a plan that cannot be
    // written leaves the menu open and asks for no file name.
    try {
        text = missionPlanToQgcPlan(plan, firmware);
    } catch (const QgcPlanException&) {
        _context.snack(QStringLiteral("目前任務含有無法寫入任務檔的數值，未匯出"));
        co_return;
    }
    _context.closeMenu();

    // Kept in the frame: the dialogs and this object may go with the screen while it waits.
    std::shared_ptr<PlanFileDialogs> dialogs = _dialogs;
    // Becomes null when this object is destroyed, so it must be checked after the wait before any
    // member is used.
    QPointer<PlanFileActions> self(this);
    QString failure;
    try {
        QCoro::Task<bool> saving = dialogs->save(std::move(text));
        const bool saved = co_await std::move(saving);
        if (!self || !saved) co_return;
    } catch (const QgcPlanExportUnsupported&) {
        failure = QStringLiteral("此平台尚不支援匯出");
    } catch (const QgcPlanFileExists&) {
        failure = QStringLiteral("已有同名的任務檔，請在存檔時使用完整的 .plan 檔名");
    } catch (...) {
        failure = QStringLiteral("無法寫入任務檔");
    }
    // The failure paths arrive here without having checked the object, and the next line reads a
    // member.
    if (!self) co_return;
    _context.snack(failure.isEmpty() ? QStringLiteral("航點已匯出") : failure);
}

QCoro::Task<void> PlanFileActions::importPlan() {
    // Checked before the dialog so the operator does not pick a file in vain, and again
    // afterwards.
    if (_context.planning->state().transferring) {
        _context.snack(QStringLiteral("任務傳輸進行中"));
        co_return;
    }
    _context.closeMenu();

    std::shared_ptr<PlanFileDialogs> dialogs = _dialogs;
    QPointer<PlanFileActions> self(this);
    std::optional<MissionPlan> plan;
    QString failure;
    // The first matching handler wins, so the specific refusals stand before std::exception;
    // placed after it, one derived from it would get the general read error.
    try {
        QCoro::Task<std::optional<MissionPlan>> opening = dialogs->open();
        plan = co_await std::move(opening);
    } catch (const QgcPlanException& error) {
        qCWarning(lcPlanFile).noquote() << "plan file refused:" << error.detail();
        failure = planImportProblemText(error.problem());
    } catch (const QgcPlanFileTooLarge& error) {
        qCWarning(lcPlanFile) << "plan file refused:" << error.what();
        failure = QStringLiteral("任務檔超過 10 MB，未變更本機任務");
    } catch (const std::exception& error) {
        qCWarning(lcPlanFile) << "plan file not read:" << error.what();
        failure = QStringLiteral("無法讀取任務檔");
    } catch (...) {
        failure = QStringLiteral("無法讀取任務檔");
    }
    if (!self) co_return;
    if (!failure.isEmpty()) {
        _context.snack(failure);
        co_return;
    }
    // No failure and no plan means the dialog was cancelled.
    if (!plan) co_return;
    // A transfer may have started while the dialog was open.
    if (_context.planning->state().transferring) {
        _context.snack(QStringLiteral("任務傳輸進行中"));
        co_return;
    }
    _context.planning->add(MissionPlanImported{std::move(*plan)});
    _context.snack(QStringLiteral("航點已匯入"));
}

}  // namespace kestrix
