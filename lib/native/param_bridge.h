#pragma once

#include <memory>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_callback_line.h"
#include "native/stream_bridge.h"

namespace kestrix {

// The streams carry copies of the records until the parameter values and their readers are
// written.
using ParamValueValue = KestrixParamValue;
using ParamListResultValue = KestrixParamListResult;
using ParamWriteResultValue = KestrixParamWriteResult;
inline ParamValueValue readParamValue(const KestrixParamValue& record) { return record; }
inline ParamListResultValue readParamListResult(const KestrixParamListResult& record) { return record; }
inline ParamWriteResultValue readParamWriteResult(const KestrixParamWriteResult& record) { return record; }

// Parameter values (events), the ends of list downloads (listResults) and write outcomes
// (writeResults): three callbacks installed and removed together, in that order.
class ParamBridge final : public StreamBridge<ParamValueValue> {
public:
    explicit ParamBridge(std::shared_ptr<const CoreContext> context);
    ~ParamBridge() override;

    Stream<ParamListResultValue> listResults() const { return _listResults.stream(); }
    Stream<ParamWriteResultValue> writeResults() const { return _writeResults.stream(); }

protected:
    void registerCallback() override;
    void unregisterCallback() override;
    void closeStreams() override;

private:
    void onValue(int generation, KestrixParamValue* record);
    void onList(int generation, KestrixParamListResult* record);
    void onWrite(int generation, KestrixParamWriteResult* record);

    RecordCallbackLine<CallbackId::paramValue, KestrixParamValue> _valueLine;
    RecordCallbackLine<CallbackId::paramList, KestrixParamListResult> _listLine;
    RecordCallbackLine<CallbackId::paramWrite, KestrixParamWriteResult> _writeLine;
    StreamController<ParamListResultValue> _listResults{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<ParamWriteResultValue> _writeResults{StreamOptions{.broadcast = true, .sync = true}};
};

}  // namespace kestrix
