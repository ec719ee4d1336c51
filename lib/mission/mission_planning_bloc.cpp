/*
 * Holds the mission planning state and changes it in answer to events, with each handler emitting
 * a changed copy of the state. The tool, map and plan handlers finish in one go: they check what
 * the plan allows, then switch a picking mode, move the insert target or replace the plan. The
 * four transfer handlers are coroutines that raise `transferring`, wait for a use case and then
 * report through `notice`. They share that flag, so one transfer runs at a time, and they build
 * the final state on the newest one, because the operator can go on editing meanwhile.
 */
#include "mission/mission_planning_bloc.h"

#include <QLoggingCategory>
#include <QString>
#include <chrono>

namespace kestrix {

namespace {

Q_LOGGING_CATEGORY(lcMissionTransfer, "mission.transfer")

using namespace std::chrono_literals;

// A short pause before a transfer starts, so the "…" notice is on screen first.
constexpr Clock::Duration kTransferDelay = 32ms;

const QString kSelectVehicle = QStringLiteral("請先選擇飛機");
const QString kNothingToUpload = QStringLiteral("尚無任務可上傳");
const QString kUploading = QStringLiteral("正在上傳航點…");
const QString kUploaded = QStringLiteral("航點已上傳");
const QString kReconUploading = QStringLiteral("正在上傳偵察航線…");
const QString kReconUploaded = QStringLiteral("偵察航線已上傳");
const QString kDownloading = QStringLiteral("正在下載航點…");
const QString kDownloaded = QStringLiteral("航點已下載");
const QString kVehicleHasNoMission = QStringLiteral("飛控上沒有任務");
const QString kLocalCleared = QStringLiteral("本機航點已清除");
const QString kClearingVehicle = QStringLiteral("正在清除飛控航點…");
const QString kAllCleared = QStringLiteral("本機與飛控航點已清除");

// The failure's own message is technical; the operator sees one text per kind, the log keeps
// the message.
QString failureNotice(const Failure& failure) {
    qCWarning(lcMissionTransfer).noquote() << "mission transfer failed:" << failure.message;
    // The sidebar of kinds listed here is not exhaustive: any other kind gets the general text
    // from the default branch.
    switch (failure.kind) {
    case FailureKind::UnrepresentableMission: return QStringLiteral("飛控任務無法完整保留，已保留本機任務");
    case FailureKind::InvalidInput: return QStringLiteral("任務內容無法上傳");
    case FailureKind::Timeout: return QStringLiteral("飛控沒有在時限內完成任務傳輸");
    case FailureKind::Link: return QStringLiteral("無法完成任務傳輸，請確認連線");
    default: return QStringLiteral("任務傳輸失敗");
    }
}

// Tests whether an index is present, not its value, so index 0, the first route point, counts as a
// target.
bool hasInsertTarget(const MissionPlanningState& s) { return s.insertBeforeWaypointIndex || s.insertBeforeLanding; }

}  // namespace

MissionPlanningBloc::MissionPlanningBloc(std::shared_ptr<UploadMission> upload,
                                         std::shared_ptr<UploadReconMission> uploadRecon,
                                         std::shared_ptr<DownloadMission> download,
                                         std::shared_ptr<ClearVehicleMission> clearVehicle, Clock& clock)
    : Bloc(MissionPlanningState{}),
      _upload(std::move(upload)),
      _uploadRecon(std::move(uploadRecon)),
      _download(std::move(download)),
      _clearVehicle(std::move(clearVehicle)),
      _clock(clock) {
    on<MissionTakeoffToolPressed>(&MissionPlanningBloc::onTakeoffToolPressed);
    on<MissionWaypointToolPressed>(&MissionPlanningBloc::onWaypointToolPressed);
    on<MissionLandingToolPressed>(&MissionPlanningBloc::onLandingToolPressed);
    on<MissionReturnToolPressed>(&MissionPlanningBloc::onReturnToolPressed);
    on<MissionPickingCancelled>(&MissionPlanningBloc::onPickingCancelled);
    on<MissionMapTapped>(&MissionPlanningBloc::onMapTapped);
    on<MissionWaypointMoved>(&MissionPlanningBloc::onWaypointMoved);
    on<MissionWaypointTapped>(&MissionPlanningBloc::onWaypointTapped);
    on<MissionLandingTapped>(&MissionPlanningBloc::onLandingTapped);
    on<MissionLandingMoved>(&MissionPlanningBloc::onLandingMoved);
    on<MissionInsertWaypointPressed>(&MissionPlanningBloc::onInsertWaypointPressed);
    on<MissionPlanUpdated>(&MissionPlanningBloc::onPlanUpdated);
    on<MissionPlanImported>(&MissionPlanningBloc::onPlanImported);
    // This setting is given per event type, so it does not keep an upload and a download apart.
    // The `transferring` check at the top of each transfer handler does that.
    on<MissionUploadRequested>(&MissionPlanningBloc::onUpload, EventConcurrency::droppable);
    on<MissionReconUploadRequested>(&MissionPlanningBloc::onReconUpload, EventConcurrency::droppable);
    on<MissionDownloadRequested>(&MissionPlanningBloc::onDownload, EventConcurrency::droppable);
    on<MissionDeleteRequested>(&MissionPlanningBloc::onDelete, EventConcurrency::droppable);
}

// Does nothing once the plan has a take-off. An event with a position places the take-off at once;
// without one the press toggles picking, so a second press cancels it and a map tap in between
// sets the point.
void MissionPlanningBloc::onTakeoffToolPressed(MissionTakeoffToolPressed event,
                                               Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState& s = state();
    if (s.plan.takeoff) return;
    if (!event.position) {
        emitter(s.copyWith(
            {.isPickingTakeoff = !s.isPickingTakeoff, .isPickingWaypoint = false, .isPickingLanding = false}));
        return;
    }
    emitter(s.copyWith({.plan = s.plan.placeTakeoff(*event.position),
                        .isPickingTakeoff = false,
                        .isPickingWaypoint = false,
                        .isPickingLanding = false}));
}

void MissionPlanningBloc::onWaypointToolPressed(MissionWaypointToolPressed, Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState& s = state();
    // onPlanUpdated repeats this condition as `waypointPickable`. The two have to change together,
    // or a plan update could leave a picking mode on that this tool would refuse to start.
    if (!s.plan.takeoff || s.plan.landing || s.plan.hasReturnHome) return;
    emitter(s.copyWith(
        {.isPickingTakeoff = false, .isPickingWaypoint = !s.isPickingWaypoint, .isPickingLanding = false}));
}

void MissionPlanningBloc::onLandingToolPressed(MissionLandingToolPressed, Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState& s = state();
    if (!s.plan.canPlaceLanding()) return;
    emitter(s.copyWith(
        {.isPickingTakeoff = false, .isPickingWaypoint = false, .isPickingLanding = !s.isPickingLanding}));
}

// Needs no map tap, because the leg leads to the take-off point the plan already has. The plan
// changes at once and every picking mode ends.
void MissionPlanningBloc::onReturnToolPressed(MissionReturnToolPressed, Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState& s = state();
    if (!s.plan.canAddReturnHome()) return;
    emitter(s.copyWith({.plan = s.plan.addReturnHome(),
                        .isPickingTakeoff = false,
                        .isPickingWaypoint = false,
                        .isPickingLanding = false}));
}

void MissionPlanningBloc::onPickingCancelled(MissionPickingCancelled, Emitter<MissionPlanningState> emitter) {
    emitter(state().copyWith({.isPickingTakeoff = false,
                              .isPickingWaypoint = false,
                              .isPickingLanding = false,
                              .clearInsertTarget = true}));
}

// Each tool press turns the other two picking modes off, so a tap serves one mode at a time.
// Take-off and landing picking end with the tap that places the point. With no mode on, a tap on
// the map only drops the insert target, and without a target it changes nothing.
void MissionPlanningBloc::onMapTapped(MissionMapTapped event, Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState& s = state();
    if (s.isPickingTakeoff) {
        emitter(s.copyWith(
            {.plan = s.plan.placeTakeoff(event.position), .isPickingTakeoff = false, .clearInsertTarget = true}));
    } else if (s.isPickingLanding) {
        emitter(s.copyWith(
            {.plan = s.plan.placeLanding(event.position), .isPickingLanding = false, .clearInsertTarget = true}));
    } else if (s.isPickingWaypoint) {
        // Picking stays on: every further tap adds another point.
        emitter(s.copyWith({.plan = s.plan.addWaypoint(event.position), .clearInsertTarget = true}));
    } else if (hasInsertTarget(s)) {
        emitter(s.copyWith({.clearInsertTarget = true}));
    }
}

void MissionPlanningBloc::onWaypointMoved(MissionWaypointMoved event, Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState& s = state();
    MissionPlan moved = s.plan.moveWaypoint(event.index, event.position);
    // A refused move comes back as an equal plan, so this comparison covers both a refusal and a
    // drag that ended where it began, and no state is emitted for either.
    if (moved == s.plan) return;
    emitter(s.copyWith({.plan = std::move(moved)}));
}

void MissionPlanningBloc::onWaypointTapped(MissionWaypointTapped event, Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState& s = state();
    // The index counts route points from 0 and is not a plan row: with three route points 0 to 2
    // pass, and 0 is the point that rows address as 1.
    if (event.index < 0 || event.index >= static_cast<int>(s.plan.waypoints.size())) return;
    emitter(s.copyWith({.insertBeforeWaypointIndex = std::optional<int>(event.index), .insertBeforeLanding = false}));
}

void MissionPlanningBloc::onLandingTapped(MissionLandingTapped, Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState& s = state();
    if (!s.plan.landing || s.plan.waypoints.empty()) return;
    // The index is emptied as the landing flag goes on, and onWaypointTapped does the reverse, so
    // only one target is set at a time. onInsertWaypointPressed relies on this, since it looks at
    // the landing flag first.
    emitter(s.copyWith({.insertBeforeWaypointIndex = std::optional<int>(), .insertBeforeLanding = true}));
}

void MissionPlanningBloc::onLandingMoved(MissionLandingMoved event, Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState& s = state();
    MissionPlan moved = s.plan.moveLanding(event.position);
    if (moved == s.plan) return;
    emitter(s.copyWith({.plan = std::move(moved)}));
}

void MissionPlanningBloc::onInsertWaypointPressed(MissionInsertWaypointPressed,
                                                  Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState& s = state();
    MissionPlan inserted;
    if (s.insertBeforeLanding) {
        inserted = s.plan.insertWaypointBeforeLanding();
    } else if (s.insertBeforeWaypointIndex) {
        inserted = s.plan.insertWaypointBefore(*s.insertBeforeWaypointIndex);
    } else {
        return;
    }
    // When the plan refuses the insert, the state stays as it is, the target included.
    if (inserted == s.plan) return;
    // The target does not follow the new point: the next insert needs another tap.
    emitter(s.copyWith({.plan = std::move(inserted), .clearInsertTarget = true}));
}

// Accepts a whole edited plan, also during a transfer. A picking mode survives only if it was on
// and the new plan still allows it: waypoint picking, for example, ends when the new plan has a
// landing. The insert target is always dropped, because its index could now mean a different
// point.
void MissionPlanningBloc::onPlanUpdated(MissionPlanUpdated event, Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState& s = state();
    const MissionPlan& plan = event.plan;
    const bool waypointPickable = plan.takeoff && !plan.landing && !plan.hasReturnHome;
    emitter(s.copyWith({.plan = plan,
                        .isPickingTakeoff = s.isPickingTakeoff && !plan.takeoff,
                        .isPickingWaypoint = s.isPickingWaypoint && waypointPickable,
                        .isPickingLanding = s.isPickingLanding && plan.canPlaceLanding(),
                        .clearInsertTarget = true}));
}

void MissionPlanningBloc::onPlanImported(MissionPlanImported event, Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState& s = state();
    // Unlike an edit, an import is ignored during a transfer. A download or a vehicle delete that
    // succeeds replaces the plan, and would overwrite the imported one.
    if (s.transferring) return;
    emitter(s.copyWith({.plan = std::move(event.plan),
                        .isPickingTakeoff = false,
                        .isPickingWaypoint = false,
                        .isPickingLanding = false,
                        .clearInsertTarget = true}));
}

namespace {

// The vehicles' known plans with one vehicle's entry set, or dropped when `plan` is none.
std::map<int, MissionPlan> withVehiclePlan(std::map<int, MissionPlan> plans, int systemId,
                                           std::optional<MissionPlan> plan) {
    // No plan and an empty plan differ here. None removes the entry, so nothing is recorded for
    // the vehicle, while an empty plan records that it holds no mission, as onDelete does after
    // clearing it. Erasing a missing entry has no effect. The map is taken by value, so the
    // caller's state keeps its own.
    if (plan) {
        plans[systemId] = std::move(*plan);
    } else {
        plans.erase(systemId);
    }
    return plans;
}

}  // namespace

// The transfer handlers copy what they need before their first suspension and, after each
// one, touch nothing of the holder before asking the emitter whether it is still open.

QCoro::Task<void> MissionPlanningBloc::onUpload(MissionUploadRequested event, Emitter<MissionPlanningState> emitter) {
    // A copy, not a reference as in the handlers above, because this one suspends and the state
    // can be replaced in the meantime.
    const MissionPlanningState current = state();
    if (current.transferring) co_return;
    if (!event.linkId || !event.systemId) {
        emitter(current.copyWith({.notice = kSelectVehicle}));
        co_return;
    }
    if (current.plan.length() == 0) {
        emitter(current.copyWith({.notice = kNothingToUpload}));
        co_return;
    }
    // Edits made from here on stay in the state but are not sent.
    UploadMissionParams params{*event.linkId, *event.systemId, current.plan, event.autopilot};
    const int systemId = *event.systemId;
    // `params` is moved into the call, so a second copy is kept. It becomes the vehicle's known
    // plan on success, even if the operator has edited the plan on screen since.
    const MissionPlan sent = current.plan;
    // The local shared_ptr keeps the use case alive through the await, even if this object is
    // destroyed while the call is running.
    std::shared_ptr<UploadMission> upload = _upload;
    emitter(current.copyWith({.transferring = true, .notice = kUploading}));
    co_await _clock.sleep(kTransferDelay);
    if (emitter.isDone()) co_return;
    const Result<void> result = co_await upload->call(std::move(params));
    if (emitter.isDone()) co_return;
    // Taken afresh after the awaits. Building the result on `current` would undo every edit made
    // during the upload.
    const MissionPlanningState& now = emitter.state();
    // The serial rises with each finished upload, failed or not, so two uploads with the same
    // outcome can still be told apart. A failure drops the vehicle's known plan, since the upload
    // may have stopped partway and the old entry can no longer be relied on.
    emitter(now.copyWith({.transferring = false,
                          .notice = result ? kUploaded : failureNotice(result.error()),
                          .transferSerial = now.transferSerial + 1,
                          .transferAccepted = result.has_value(),
                          .transferRecon = false,
                          .vehiclePlans = withVehiclePlan(now.vehiclePlans, systemId,
                                                          result ? std::optional(sent) : std::nullopt)}));
}

// Sends a recon route that comes with the event, so the operator's plan is neither read nor
// changed, and an empty plan does not stop it. Link and vehicle are plain values here, which is
// why there is no check for a missing selection.
QCoro::Task<void> MissionPlanningBloc::onReconUpload(MissionReconUploadRequested event,
                                                     Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState current = state();
    if (current.transferring) co_return;
    const int systemId = event.systemId;
    UploadReconMissionParams params{event.linkId, event.systemId, std::move(event.recon), event.autopilot};
    std::shared_ptr<UploadReconMission> uploadRecon = _uploadRecon;
    emitter(current.copyWith({.transferring = true, .notice = kReconUploading}));
    co_await _clock.sleep(kTransferDelay);
    if (emitter.isDone()) co_return;
    const Result<void> result = co_await uploadRecon->call(std::move(params));
    if (emitter.isDone()) co_return;
    const MissionPlanningState& now = emitter.state();
    // The vehicle's known plan is dropped on success as well: the recon route has replaced it, and
    // no MissionPlan is at hand to record instead. `transferRecon` tells this result from that of
    // an ordinary upload.
    emitter(now.copyWith({.transferring = false,
                          .notice = result ? kReconUploaded : failureNotice(result.error()),
                          .transferSerial = now.transferSerial + 1,
                          .transferAccepted = result.has_value(),
                          .transferRecon = true,
                          .vehiclePlans = withVehiclePlan(now.vehiclePlans, systemId, std::nullopt)}));
}

// Replaces the operator's plan with the vehicle's, including edits made while the download ran. It
// calls the use case without the kTransferDelay pause, and it leaves the transfer serial alone,
// which counts uploads only.
QCoro::Task<void> MissionPlanningBloc::onDownload(MissionDownloadRequested event,
                                                  Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState current = state();
    if (current.transferring) co_return;
    if (!event.linkId || !event.systemId) {
        emitter(current.copyWith({.notice = kSelectVehicle}));
        co_return;
    }
    const int systemId = *event.systemId;
    std::shared_ptr<DownloadMission> download = _download;
    emitter(current.copyWith({.transferring = true, .notice = kDownloading}));
    Result<MissionPlan> result = co_await download->call({*event.linkId, *event.systemId, event.autopilot});
    if (emitter.isDone()) co_return;
    const MissionPlanningState& now = emitter.state();
    if (!result) {
        // The operator's plan stays as it was.
        emitter(now.copyWith({.transferring = false, .notice = failureNotice(result.error())}));
        co_return;
    }
    // Both values are read before the plan is moved out of `result`. Initializers run in the order
    // written, so working them out inside the copyWith below, after `.plan`, would read a
    // moved-from plan.
    const bool hasRows = result->length() > 0;
    std::map<int, MissionPlan> known = withVehiclePlan(now.vehiclePlans, systemId, *result);
    emitter(now.copyWith({.plan = std::move(*result),
                          .isPickingTakeoff = false,
                          .isPickingWaypoint = false,
                          .isPickingLanding = false,
                          .transferring = false,
                          .notice = hasRows ? kDownloaded : kVehicleHasNoMission,
                          .vehiclePlans = std::move(known),
                          .clearInsertTarget = true}));
}

// Clears either the local plan alone or the vehicle's mission and then the local plan. The local
// case finishes without suspending and leaves the vehicle's known plan in place, but it too is
// ignored while a transfer runs.
QCoro::Task<void> MissionPlanningBloc::onDelete(MissionDeleteRequested event, Emitter<MissionPlanningState> emitter) {
    const MissionPlanningState current = state();
    if (current.transferring) co_return;
    if (!event.includeVehicle) {
        emitter(current.copyWith({.plan = MissionPlan::empty(),
                                  .isPickingTakeoff = false,
                                  .isPickingWaypoint = false,
                                  .isPickingLanding = false,
                                  .notice = kLocalCleared,
                                  .clearInsertTarget = true}));
        co_return;
    }
    if (!event.linkId || !event.systemId) {
        emitter(current.copyWith({.notice = kSelectVehicle}));
        co_return;
    }
    ClearVehicleMissionParams params{*event.linkId, *event.systemId};
    const int systemId = *event.systemId;
    std::shared_ptr<ClearVehicleMission> clearVehicle = _clearVehicle;
    emitter(current.copyWith({.transferring = true, .notice = kClearingVehicle}));
    co_await _clock.sleep(kTransferDelay);
    if (emitter.isDone()) co_return;
    const Result<void> result = co_await clearVehicle->call(params);
    if (emitter.isDone()) co_return;
    const MissionPlanningState& now = emitter.state();
    // The local plan is cleared only after the vehicle has confirmed, so a failure leaves the
    // operator's plan and the vehicle's known plan as they were.
    if (!result) {
        emitter(now.copyWith({.transferring = false, .notice = failureNotice(result.error())}));
        co_return;
    }
    // Edits made while the vehicle was being cleared go too, since the whole plan is replaced.
    emitter(now.copyWith({.plan = MissionPlan::empty(),
                          .isPickingTakeoff = false,
                          .isPickingWaypoint = false,
                          .isPickingLanding = false,
                          .transferring = false,
                          .notice = kAllCleared,
                          .vehiclePlans = withVehiclePlan(now.vehiclePlans, systemId, MissionPlan::empty()),
                          .clearInsertTarget = true}));
}

}  // namespace kestrix
