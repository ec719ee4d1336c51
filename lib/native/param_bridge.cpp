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
    context().require(AbiFeature::parameters);
    _valueLine.open(this, generation, &ParamBridge::onValue);
    _listLine.open(this, generation, &ParamBridge::onList);
    _writeLine.open(this, generation, &ParamBridge::onWrite);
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
    removeCallbacks(
        context(), [this](auto receiver) { releaseAfterDrain(std::move(receiver)); }, _valueLine, _listLine,
        _writeLine);
}

void ParamBridge::closeStreams() {
    StreamBridge::closeStreams();
    _listResults.close();
    _writeResults.close();
}

void ParamBridge::onValue(int generation, KestrixParamValue* record) {
    deliver(eventsController(), generation, record, readParamValue);
}

void ParamBridge::onList(int generation, KestrixParamListResult* record) {
    deliver(_listResults, generation, record, readParamListResult);
}

void ParamBridge::onWrite(int generation, KestrixParamWriteResult* record) {
    deliver(_writeResults, generation, record, readParamWriteResult);
}

}  // namespace kestrix
