/*
 * Holds the state of a parameters page and carries it through download, editing and writing.
 * Changes to that state follow one pattern: copy _state, alter the copy and pass it to put, which
 * stores it and tells the listeners. The stream is synchronous, so listeners run inside put and
 * could change the state again; the code therefore takes a fresh copy of _state after a put or a
 * co_await. Edits collect in pending until apply writes them or discard drops them.
 */
#include "parameters/vehicle_parameter_session.h"

#include <QPointer>

#include "parameters/same_parameter_value.h"

namespace kestrix {

VehicleParameterSession::VehicleParameterSession(VehicleTarget target, bool armed,
                                                 std::shared_ptr<SyncVehicleParameters> sync,
                                                 std::shared_ptr<GetVehicleIdentity> identity,
                                                 std::shared_ptr<WriteVehicleParameter> write, QObject* parent)
    : QObject(parent), _sync(std::move(sync)), _identity(std::move(identity)), _write(std::move(write)) {
    _state.target = std::move(target);
    _state.armed = armed;
}

VehicleParameterSession::~VehicleParameterSession() = default;

void VehicleParameterSession::put(ParameterSetupState next) {
    // An unchanged state is not announced, so setArmed with the current value stays silent.
    if (next == _state) return;
    // Stored before it is announced, so a listener that calls setupState sees the state it was
    // just given.
    _state = std::move(next);
    _states.add(_state);
}

void VehicleParameterSession::start() { download(); }

void VehicleParameterSession::setArmed(bool armed) {
    ParameterSetupState next = _state;
    next.armed = armed;
    put(std::move(next));
}

void VehicleParameterSession::download() {
    ParameterSetupState next = _state;
    next.status = VehicleConfigStatus::loading;
    // The old set is emptied before the new request, so earlier values do not pass for current
    // ones while loading.
    next.params = ParameterSet();
    put(std::move(next));
    auto stream = _sync->call(_state.target);
    if (!stream) {
        ParameterSetupState failed = _state;
        failed.status = VehicleConfigStatus::failed;
        put(std::move(failed));
        return;
    }
    _download = stream->listen([this](const ParameterSet& set) {
        ParameterSetupState updated = _state;
        updated.params = set;
        // Any sync status other than loading and complete counts as failed.
        updated.status = set.status() == ParameterSyncStatus::loading    ? VehicleConfigStatus::loading
                         : set.status() == ParameterSyncStatus::complete ? VehicleConfigStatus::ready
                                                                         : VehicleConfigStatus::failed;
        put(std::move(updated));
    });
    // Not awaited: the identity arrives in its own time, independent of the download's progress.
    readIdentity();
}

QCoro::Task<void> VehicleParameterSession::readIdentity() {
    // _alive is the only strong reference, so this one expires with the session. It is checked
    // after the wait, before any member is touched. A failed read leaves the earlier identity in
    // place.
    std::weak_ptr<bool> alive = _alive;
    auto task = _identity->call(_state.target);
    Result<VehicleIdentity> identity = co_await std::move(task);
    if (alive.expired() || !identity) co_return;
    ParameterSetupState next = _state;
    next.identity = *identity;
    put(std::move(next));
}

void VehicleParameterSession::refreshRequested() {
    // A download empties the set, so it is refused while unwritten edits, a running apply or a
    // calibration depend on it.
    if (!_state.pending.isEmpty() || _state.applying || _state.calibrating) return;
    download();
}

// Puts one edit into the given state without announcing it. With a vehicle value of 10, an edit to
// 12 becomes pending, and a later edit back to 10 removes it again. A name missing from the set is
// ignored, and an earlier mark such as failed is cleared.
void VehicleParameterSession::mergeEdit(ParameterSetupState& state, const QString& name, double value) const {
    const auto current = state.params[name];
    if (!current) return;
    state.marks.remove(name);
    if (!sameParameterValue(value, *current, state.params.typeOf(name))) {
        state.pending.set(name, value);  // a repeated edit keeps its first place
        return;
    }
    ParameterValues pending;
    for (const auto& [key, old] : state.pending) {
        if (key != name) pending.set(key, old);
    }
    state.pending = pending;
}

void VehicleParameterSession::parameterEdited(const QString& name, double value) {
    if (!_state.canEdit()) return;
    ParameterSetupState next = _state;
    mergeEdit(next, name, value);
    put(std::move(next));
}

void VehicleParameterSession::parameterEditsLoaded(const ParameterValues& values) {
    if (!_state.canEdit() || values.isEmpty()) return;
    ParameterSetupState next = _state;
    // All edits go into one copy, so listeners see a single change for the whole batch.
    for (const auto& [name, value] : values) mergeEdit(next, name, value);
    put(std::move(next));
}

void VehicleParameterSession::discard() {
    if (_state.applying) return;
    ParameterSetupState next = _state;
    next.pending = {};
    next.marks.clear();
    put(std::move(next));
}

// Writes one edit at a time. If the second of three fails, the first has left pending and is in
// params, the second stays pending with a failed mark, the third is untouched, and the second's
// failure is returned. An empty result can also mean that there was nothing to write or that the
// session was destroyed meanwhile.
QCoro::Task<std::optional<Failure>> VehicleParameterSession::apply() {
    if (!_state.canEdit() || _state.pending.isEmpty()) co_return std::nullopt;
    std::weak_ptr<bool> alive = _alive;
    ParameterSetupState started = _state;
    started.applying = true;
    put(std::move(started));
    std::optional<Failure> failure;
    // Taken once before the loop, because each confirmed write replaces the pending list.
    const auto edits = _state.pending.entries();
    ParameterValues written;
    for (const auto& [name, value] : edits) {
        ParameterSetupState writing = _state;
        writing.marks.insert(name, FieldMark::writing);
        put(std::move(writing));
        WriteParameterParams params{_state.target, name, value, _state.params.typeOf(name)};
        auto task = _write->call(std::move(params));
        Result<double> kept = co_await std::move(task);
        if (alive.expired()) co_return std::nullopt;
        ParameterSetupState after = _state;
        if (!kept) {
            after.marks.insert(name, FieldMark::failed);
            failure = kept.error();
            put(std::move(after));
            // Leaves only the loop, so applying is still switched off below.
            break;
        }
        after.marks.remove(name);
        written.set(name, *kept);
        ParameterValues remaining;
        for (const auto& [key, old] : after.pending) {
            if (key != name) remaining.set(key, old);
        }
        after.pending = remaining;
        after.params = after.params.overlay(ParameterValues{{name, *kept}});
        put(std::move(after));
    }
    ParameterSetupState done = _state;
    done.applying = false;
    put(std::move(done));
    co_return failure;
}

}  // namespace kestrix
