#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

#include "core/stream.h"
#include "parameters/parameter_set.h"
#include "parameters/parameter_values.h"
#include "parameters/setup_status.h"
#include "parameters/vehicle_identity.h"
#include "parameters/vehicle_target.h"

namespace kestrix {

// What the parameters page reads of vehicle setup: the downloaded set, the pending edits and
// the conditions that lock editing.
struct ParameterSetupState {
    VehicleTarget target;
    VehicleConfigStatus status = VehicleConfigStatus::loading;
    ParameterSet params;  // as downloaded, without pending edits
    std::optional<VehicleIdentity> identity;
    ParameterValues pending;  // in the order the edits were made
    bool applying = false;
    bool armed = false;
    bool calibrating = false;
    QHash<QString, FieldMark> marks;  // writing and failed writes; pending is told by `pending`

    bool canEdit() const { return status != VehicleConfigStatus::loading && !armed && !applying && !calibrating; }
    FieldMark fieldMark(const QString& name) const;

    bool operator==(const ParameterSetupState&) const = default;
};

// Vehicle setup as the parameters page sees it: its state, and the edits and notices the page
// hands to it. Setup owns the parameters and is the only one that writes them to the vehicle.
class ParameterSetupSource {
  public:
    virtual ~ParameterSetupSource() = default;

    virtual const ParameterSetupState& setupState() const = 0;
    virtual Stream<ParameterSetupState> setupStates() const = 0;

    // A value equal to the vehicle's removes the pending edit; only while editing is allowed.
    virtual void parameterEdited(const QString& name, double value) = 0;
    // Merges the values into the pending edits by the same rule; names the vehicle lacks are skipped.
    virtual void parameterEditsLoaded(const ParameterValues& values) = 0;
    // The parameters whose change takes effect only after a reboot.
    virtual void rebootParamsKnown(const QSet<QString>& names) = 0;
    virtual void rebooted() = 0;
    // Downloads identity and parameters again unless edits are pending, applying or calibrating.
    virtual void refreshRequested() = 0;
};

// Why parameters cannot be edited now, none when they can.
std::optional<QString> parameterEditLockedReason(const ParameterSetupState& state);

}  // namespace kestrix
