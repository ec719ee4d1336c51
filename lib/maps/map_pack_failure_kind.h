#pragma once

namespace kestrix {

// Why the offline street map is not open; carried by a MapPack failure as its detail.
enum class MapPackFailureKind {
    missing,
    unreadable,
    downloadFailed,
    downloadCorrupt,
};

}  // namespace kestrix
