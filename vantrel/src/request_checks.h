#pragma once

#include <cstdint>

#include "kestrix_core.h"

namespace vantrel {

// Validation of the application's requests. Each throws CoreError with status 1 and a text
// naming the faulty field.

void requireNonNull(const void* pointer, const char* what);
void checkRequestId(std::uint64_t requestId);
void checkLinkConfig(const KestrixLinkConfig* config);
void checkCommand(const KestrixCommand* command);
void checkActuatorTest(const KestrixActuatorTest* test);
void checkCalibrationRequest(const KestrixCalibrationRequest* request);
void checkMissionItems(const KestrixMissionItem* items, std::uint32_t count);
void checkParamWrite(const char* name, std::int32_t type);
void checkFtpPath(const char* path);
void checkControlStream(std::int32_t stream);

}  // namespace vantrel
