#pragma once

#include <QString>
#include <memory>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/param_records.h"
#include "native/param_type.h"
#include "native/record_callback_line.h"
#include "native/stream_bridge.h"
#include "native/vehicle_id.h"

namespace kestrix {

// Parameter values (events), the ends of list downloads (listResults) and write outcomes
// (writeResults): three callbacks installed and removed together, in that order.
class ParamBridge final : public StreamBridge<ParamValue> {
public:
    explicit ParamBridge(std::shared_ptr<const CoreContext> context);
    ~ParamBridge() override;

    Stream<ParamListResult> listResults() const { return _listResults.stream(); }
    Stream<ParamWriteResult> writeResults() const { return _writeResults.stream(); }

    // Asks for the vehicle's whole list; the values arrive on events() and the end on
    // listResults(). Both requests need the parameters feature (KestrixUnsupportedException,
    // nothing sent) and throw for a non-zero status.
    void requestList(const VehicleId& vehicle);
    // Sends one write (the name as NUL-terminated UTF-8); the outcome arrives on writeResults().
    void write(const VehicleId& vehicle, const QString& name, ParamType type, double value);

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
    StreamController<ParamListResult> _listResults{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<ParamWriteResult> _writeResults{StreamOptions{.broadcast = true, .sync = true}};
};

}  // namespace kestrix
