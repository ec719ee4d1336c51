/*
 * Converts commands and their answers between the core's numbered records and the enumerations
 * used here. The request id that writeTo puts into the outgoing record is the one fromNative reads
 * back from the acknowledgement, which ties the two together. Numbers without a member are never
 * cast: such a command reads as absent, such a result as unknown.
 */
#include "native/command.h"

#include "core/kestrix_exception.h"

namespace kestrix {

std::optional<CommandType> commandTypeFromAbi(std::int32_t number) {
    // CommandType runs from 0 to 17 without gaps, so a range test is enough. A new command needs
    // this bound raised, or its acknowledgements arrive without a command.
    if (number >= 0 && number <= 17) {
        return static_cast<CommandType>(number);
    }
    return std::nullopt;
}

CommandResult commandResultFromAbi(std::int32_t number) {
    // The values from 7 to 253 name no member, hence the two separate tests for timeout and
    // unknown.
    if ((number >= 0 && number <= 6) || number == 254 || number == 255) {
        return static_cast<CommandResult>(number);
    }
    return CommandResult::unknown;
}

QString commandResultName(CommandResult result) {
    switch (result) {
        case CommandResult::accepted:
            return QStringLiteral("accepted");
        case CommandResult::temporarilyRejected:
            return QStringLiteral("temporarilyRejected");
        case CommandResult::denied:
            return QStringLiteral("denied");
        case CommandResult::unsupported:
            return QStringLiteral("unsupported");
        case CommandResult::failed:
            return QStringLiteral("failed");
        case CommandResult::inProgress:
            return QStringLiteral("inProgress");
        case CommandResult::canceled:
            return QStringLiteral("canceled");
        case CommandResult::timeout:
            return QStringLiteral("timeout");
        case CommandResult::unknown:
            return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

void CommandRequest::writeTo(KestrixCommand& record) const {
    if (requestId == 0) {
        throw KestrixInvalidArgumentException(
            QStringLiteral("requestId must be non-zero so the ACK can be correlated"));
    }
    record.request_id = requestId;
    record.command = static_cast<std::uint32_t>(type);
    record.reserved = 0;
    record.param1 = param1;
    record.param2 = param2;
    record.param3 = param3;
    record.param4 = 0;
}

CommandAck CommandAck::fromNative(const KestrixCommandAck& record) {
    CommandAck ack;
    ack.requestId = record.request_id;
    ack.vehicle = VehicleId::fromNative(record.vehicle);
    ack.command = commandTypeFromAbi(record.command);
    ack.result = commandResultFromAbi(record.result);
    // 255 stands for no progress and leaves the field absent, while 0 is kept as a real
    // percentage.
    if (record.progress != 255) {
        ack.progress = record.progress;
    }
    return ack;
}

}  // namespace kestrix
