/*
 * Sends parameter requests as direct core calls and receives the answers through three callback
 * lines, each feeding its own stream. registerCallback opens the lines with the current generation
 * and then installs them in the core; each handler passes its record, that generation and a
 * fromNative converter to deliver. Requests return before their answers, so listeners must follow
 * the streams.
 */
#include "native/param_bridge.h"

#include "native/remove_callbacks.h"

namespace kestrix {

ParamBridge::ParamBridge(std::shared_ptr<const CoreContext> context)
    : StreamBridge(std::move(context)),
      _valueLine(&KestrixCoreBindings::kestrixParamSetValueCallback),
      _listLine(&KestrixCoreBindings::kestrixParamSetListCallback),
      _writeLine(&KestrixCoreBindings::kestrixParamSetWriteCallback) {}

ParamBridge::~ParamBridge() {
    try {
        stop();
    } catch (...) {
    }
}

void ParamBridge::registerCallback() {
    const int generation = this->generation();
    // Checked before a line is opened, so a core lacking the feature throws with nothing to undo.
    context().require(AbiFeature::parameters);
    _valueLine.open(this, generation, &ParamBridge::onValue);
    _listLine.open(this, generation, &ParamBridge::onList);
    _writeLine.open(this, generation, &ParamBridge::onWrite);
    // When a later install fails, the earlier ones are already in place, so all three lines are
    // removed again. An error from that cleanup is dropped, so the caller sees the install error.
    try {
        _valueLine.install(context());
        _listLine.install(context());
        _writeLine.install(context());
    } catch (...) {
        try {
            unregisterCallback();
        } catch (...) {
        }
        throw;
    }
}

void ParamBridge::unregisterCallback() {
    // The lambda is generic because the three lines hold receivers of different types.
    removeCallbacks(
        context(), [this](auto receiver) { releaseAfterDrain(std::move(receiver)); }, _valueLine, _listLine,
        _writeLine);
}

void ParamBridge::closeStreams() {
    // The base knows nothing of the two extra controllers, so they have to be closed here.
    StreamBridge::closeStreams();
    _listResults.close();
    _writeResults.close();
}

void ParamBridge::requestList(const VehicleId& vehicle) {
    context().require(AbiFeature::parameters);
    const CoreContext& context = requestContext();
    KestrixVehicleId vehicleRecord{};
    vehicle.writeTo(vehicleRecord);
    context.check(context.bindings().kestrixParamRequestList(context.handle(), &vehicleRecord));
}

void ParamBridge::write(const VehicleId& vehicle, const QString& name, ParamType type, double value) {
    context().require(AbiFeature::parameters);
    const CoreContext& context = requestContext();
    KestrixVehicleId vehicleRecord{};
    vehicle.writeTo(vehicleRecord);
    const QByteArray utf8 = name.toUtf8();  // NUL-terminated
    // The enumerator's value is the ABI number, so real32 goes out as 9; the value travels as a
    // double whatever the type.
    context.check(context.bindings().kestrixParamWrite(context.handle(), &vehicleRecord, utf8.constData(), value,
                                                       static_cast<std::int32_t>(type)));
}

void ParamBridge::onValue(int generation, KestrixParamValue* record) {
    deliver(eventsController(), generation, record, &ParamValue::fromNative);
}

void ParamBridge::onList(int generation, KestrixParamListResult* record) {
    deliver(_listResults, generation, record, &ParamListResult::fromNative);
}

void ParamBridge::onWrite(int generation, KestrixParamWriteResult* record) {
    deliver(_writeResults, generation, record, &ParamWriteResult::fromNative);
}

}  // namespace kestrix
