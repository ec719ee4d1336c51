#pragma once

#include <QString>

#include "core/failure.h"

namespace kestrix {

// What the tuning screens say when telemetry or a request fails.
QString tuningFailureText(const Failure& failure);

}  // namespace kestrix
