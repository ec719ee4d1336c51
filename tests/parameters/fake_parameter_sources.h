/*
 * Replaces the parameter and maintenance data sources with fakes that record what they are asked
 * and leave the answers to the test. Answers go out through public stream controllers, which
 * deliver synchronously: adding an event runs the listeners before add returns, without an event
 * loop. Hooks called inside a write or a send let an answer arrive before the request has
 * returned. A planted exception stays in place and is thrown on each matching call until the test
 * clears it.
 */
#pragma once

#include <exception>
#include <functional>
#include <vector>

#include "core/stream.h"
#include "native/event_loop.h"
#include "native/task_outcome.h"
#include "parameters/vehicle_maintenance_data_source.h"
#include "parameters/vehicle_parameter_data_source.h"

namespace kestrix::test {

// A parameter data source whose streams the test feeds; requests are logged, and each can be
// made to throw.
class FakeParameterDataSource final : public VehicleParameterDataSource {
  public:
    struct Write {
        QString name;
        int linkId;
        int systemId;
        ParameterType type;
        double value;
    };

    // Pairs of link id and system id, in call order.
    std::vector<std::pair<int, int>> listRequests;
    std::vector<Write> writes;
    std::vector<std::pair<int, int>> identityRequests;
    std::exception_ptr listError;
    std::exception_ptr writeError;
    std::exception_ptr readError;
    VehicleIdentityModel known;
    // Runs inside writeParam, after it was logged (the vehicle answering at once).
    std::function<void(const Write&)> onWrite;

    void requestParamList(int linkId, int systemId) override {
        listRequests.emplace_back(linkId, systemId);
        // Thrown after logging, so a refused request still counts as made.
        if (listError) std::rethrow_exception(listError);
    }
    Stream<ParamValueModel> paramValues() override { return values.stream(); }
    Stream<ParamListDoneModel> paramListDone() override { return listsDone.stream(); }
    void writeParam(const QString& name, int linkId, int systemId, ParameterType type,
                    double value) override {
        writes.push_back({name, linkId, systemId, type, value});
        // Comes before the hook, so a refused write is never answered.
        if (writeError) std::rethrow_exception(writeError);
        if (onWrite) onWrite(writes.back());
    }
    Stream<ParamWriteModel> paramWrites() override { return writeResults.stream(); }
    void requestIdentity(int linkId, int systemId) override {
        identityRequests.emplace_back(linkId, systemId);
    }
    Stream<VehicleIdentityModel> identities() override { return identityReports.stream(); }
    // Ignores its arguments and returns the same planted identity for any vehicle; the call is not
    // logged.
    VehicleIdentityModel readIdentity(int, int) override {
        if (readError) std::rethrow_exception(readError);
        return known;
    }

    // Broadcast lets several listeners share the stream, as the code under test and a test's own
    // collector might.
    StreamController<ParamValueModel> values{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<ParamListDoneModel> listsDone{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<ParamWriteModel> writeResults{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<VehicleIdentityModel> identityReports{StreamOptions{.broadcast = true, .sync = true}};
};

// Maintenance commands as sent, with request ids from 2^43 on; acknowledgements are fed by the
// test (or by onSend, before send returns).
class FakeMaintenanceDataSource final : public VehicleMaintenanceDataSource {
  public:
    struct Sent {
        MaintenanceCommand command;
        int linkId;
        int systemId;
        std::uint64_t requestId;
    };

    std::vector<Sent> sent;
    std::exception_ptr sendError;
    std::function<void(const Sent&)> onSend;
    // Raised before use, so the first id is 2^43 + 1 = 8796093022209. It does not fit in 32 bits,
    // so code that narrows an id fails to match its acknowledgement.
    std::uint64_t counter = std::uint64_t{1} << 43;

    std::uint64_t send(MaintenanceCommand command, int linkId, int systemId) override {
        // Unlike a refused parameter write, a refused command is neither logged nor given an id.
        if (sendError) std::rethrow_exception(sendError);
        sent.push_back({command, linkId, systemId, ++counter});
        // An acknowledgement added here reaches the listeners before the caller has learned the
        // request id.
        if (onSend) onSend(sent.back());
        return counter;
    }
    Stream<MaintenanceAck> acks() override { return ackStream.stream(); }

    StreamController<MaintenanceAck> ackStream{StreamOptions{.broadcast = true, .sync = true}};
};

}  // namespace kestrix::test
