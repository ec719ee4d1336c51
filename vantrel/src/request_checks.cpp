#include "request_checks.h"

#include <cstring>
#include <string>

#include "core_error.h"

namespace vantrel {

namespace {
[[noreturn]] void invalid(std::string text) { fail(KESTRIX_ERR_INVALID_ARGUMENT, std::move(text)); }

constexpr std::size_t kMaxParamName = 16;
// MAVLink FTP carries at most 239 bytes of path, NUL included.
constexpr std::size_t kMaxFtpPath = 238;
}  // namespace

void requireNonNull(const void* pointer, const char* what) {
    if (pointer == nullptr) {
        invalid(std::string(what) + " must not be null");
    }
}

void checkRequestId(std::uint64_t requestId) {
    if (requestId == 0) {
        invalid("request id must not be 0");
    }
}

void checkLinkConfig(const KestrixLinkConfig* config) {
    requireNonNull(config, "link config");
    if (config->type < KESTRIX_LINK_SERIAL || config->type > KESTRIX_LINK_TCP) {
        invalid("link type must be 0 (serial), 1 (UDP) or 2 (TCP), got " + std::to_string(config->type));
    }
    const std::size_t length = strnlen(config->address, sizeof config->address);
    if (length == sizeof config->address) {
        invalid("link address is not NUL-terminated");
    }
    if (length == 0) {
        invalid("link address must not be empty");
    }
    if (config->type == KESTRIX_LINK_SERIAL) {
        if (config->baud == 0) {
            invalid("serial links need a positive baud rate");
        }
    } else if (config->port == 0) {
        invalid("UDP/TCP links need a port in 1..65535, got 0");
    }
}

void checkCommand(const KestrixCommand* command) {
    requireNonNull(command, "command");
    checkRequestId(command->request_id);
    if (command->command > KESTRIX_COMMAND_RC_CALIBRATION) {
        invalid("unknown command type " + std::to_string(command->command));
    }
}

void checkActuatorTest(const KestrixActuatorTest* test) {
    requireNonNull(test, "actuator test");
    checkRequestId(test->request_id);
    if (test->kind > KESTRIX_ACTUATOR_SERVO) {
        invalid("unknown actuator kind " + std::to_string(test->kind));
    }
    if (test->index == 0) {
        invalid("actuator index must be 1..65535, got 0");
    }
}

void checkCalibrationRequest(const KestrixCalibrationRequest* request) {
    requireNonNull(request, "calibration request");
    checkRequestId(request->request_id);
    if (request->kind > KESTRIX_CALIBRATION_COMPASS_MOT) {
        invalid("unknown calibration kind " + std::to_string(request->kind));
    }
}

void checkMissionItems(const KestrixMissionItem* items, std::uint32_t count) {
    if (count > 0 && items == nullptr) {
        invalid("mission items must not be null when count is " + std::to_string(count));
    }
}

void checkParamWrite(const char* name, std::int32_t type) {
    requireNonNull(name, "parameter name");
    const std::size_t length = strnlen(name, kMaxParamName + 1);
    if (length == 0 || length > kMaxParamName) {
        invalid("parameter name must be 1..16 bytes");
    }
    if (type < KESTRIX_PARAM_UINT8 || type > KESTRIX_PARAM_REAL64) {
        invalid("parameter type must be 1..10, got " + std::to_string(type));
    }
}

void checkFtpPath(const char* path) {
    requireNonNull(path, "FTP path");
    const std::size_t length = strnlen(path, kMaxFtpPath + 1);
    if (length == 0 || length > kMaxFtpPath) {
        invalid("FTP path must be 1..238 bytes");
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c < 0x20 || c > 0x7E) {
            invalid("FTP path must be printable ASCII");
        }
    }
}

void checkControlStream(std::int32_t stream) {
    if (stream < KESTRIX_CONTROL_STREAM_DEFAULT_RATE || stream > KESTRIX_CONTROL_STREAM_POSITION) {
        invalid("control stream must be 0, 1 or 2, got " + std::to_string(stream));
    }
}

}  // namespace vantrel
