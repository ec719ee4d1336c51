/*
 * Builds, compares and names the application's error values, and converts caught exceptions into
 * them. The factories start from make(), which sets kind and message, and then fill in only the
 * fields their kind carries.
 */
#include "core/failure.h"

namespace kestrix {

bool Failure::operator==(const Failure& other) const {
    // Comparing the pointers would only compare addresses. Two absent causes are equal, one absent
    // cause is not, and two present ones are compared by value, which recurses through a chain of
    // causes.
    const bool causesEqual = (cause == nullptr && other.cause == nullptr) ||
                             (cause != nullptr && other.cause != nullptr && *cause == *other.cause);
    // The doubles are compared exactly, without a tolerance, so a NaN in requested or readBack
    // makes a failure unequal even to itself.
    return kind == other.kind && message == other.message && reason == other.reason &&
           systemId == other.systemId && serial == other.serial && causesEqual &&
           parameter == other.parameter && requested == other.requested && readBack == other.readBack &&
           path == other.path && detail == other.detail && retryAfter == other.retryAfter &&
           category == other.category;
}

Failure Failure::commandRejected(QString message, QString reason, int systemId, int serial) {
    Failure f = make(FailureKind::CommandRejected, std::move(message));
    f.reason = std::move(reason);
    f.systemId = systemId;
    f.serial = serial;
    return f;
}

// The message is taken from the cause, so the outer failure reads the same and only its kind and
// target differ. The cause is copied to the heap and may be a temporary; copies of the result
// share that one object.
Failure Failure::commandDispatch(const Failure& cause, int systemId, int serial) {
    Failure f = make(FailureKind::CommandDispatch, cause.message);
    f.cause = std::make_shared<const Failure>(cause);
    f.systemId = systemId;
    f.serial = serial;
    return f;
}

Failure Failure::commandTargetMismatch(QString message, int systemId, int serial) {
    Failure f = make(FailureKind::CommandTargetMismatch, std::move(message));
    f.systemId = systemId;
    f.serial = serial;
    return f;
}

Failure Failure::parameterMismatch(QString message, QString parameter, double requested, double readBack) {
    Failure f = make(FailureKind::ParameterMismatch, std::move(message));
    f.parameter = std::move(parameter);
    f.requested = requested;
    f.readBack = readBack;
    return f;
}

const char* failureKindName(FailureKind kind) {
    // With no default case, a compiler can warn when a new kind lacks a name. The return after the
    // switch is reached only by a number cast to the enum that matches no enumerator.
    switch (kind) {
        case FailureKind::NativeUnavailable:
            return "NativeUnavailableFailure";
        case FailureKind::UnknownNative:
            return "UnknownNativeFailure";
        case FailureKind::Link:
            return "LinkFailure";
        case FailureKind::InvalidInput:
            return "InvalidInputFailure";
        case FailureKind::Unsupported:
            return "UnsupportedFailure";
        case FailureKind::Timeout:
            return "TimeoutFailure";
        case FailureKind::CommandRejected:
            return "CommandRejectedFailure";
        case FailureKind::CommandDispatch:
            return "CommandDispatchFailure";
        case FailureKind::CommandTargetMismatch:
            return "CommandTargetMismatchFailure";
        case FailureKind::ParameterMismatch:
            return "ParameterMismatchFailure";
        case FailureKind::MapPack:
            return "MapPackFailure";
        case FailureKind::AiAssistant:
            return "AiAssistantFailure";
        case FailureKind::Update:
            return "UpdateFailure";
        case FailureKind::ParameterMetadata:
            return "ParameterMetadataFailure";
        case FailureKind::UnrepresentableMission:
            return "UnrepresentableMissionFailure";
        case FailureKind::Tile:
            return "TileFailure";
        case FailureKind::VideoStream:
            return "VideoStreamFailure";
    }
    return "Failure";
}

// Rethrowing is how the type behind an exception_ptr is found, so `error` must not be null. A
// Failure keeps all its fields, while a std::runtime_error with the text "gzip: truncated data"
// becomes an UnknownNative failure with that message. Exceptions of other types have no text to
// read and get a fixed one.
Failure failureOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure;
    } catch (const std::exception& e) {
        return Failure::unknownNative(QString::fromUtf8(e.what()));
    } catch (...) {
        return Failure::unknownNative(QStringLiteral("unknown error"));
    }
}

}  // namespace kestrix
