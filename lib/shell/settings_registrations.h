#pragma once

namespace kestrix {

// The settings group: the preferences-backed settings store and what reads and writes through
// it. Registered whether or not the native core opened.
void registerSettings();

}  // namespace kestrix
