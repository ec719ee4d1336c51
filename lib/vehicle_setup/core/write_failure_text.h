#pragma once

#include <QString>

#include "core/failure.h"

namespace kestrix {

// A write failure in the operator's words.
QString writeFailureText(const Failure& failure);

}  // namespace kestrix
