#pragma once

#include <QString>

#include "core/failure.h"

namespace kestrix {

// Why the update path failed; the detail of a Failure of kind Update.
enum class UpdateFailureKind { network, invalidManifest, integrity, launch };

inline Failure updateFailure(QString message, UpdateFailureKind kind) { return Failure::update(std::move(message), kind); }

}  // namespace kestrix
