#pragma once

namespace kestrix {

// The update group; for now the running program's version information (AppVersionInfo), which
// the window title reads. Registered whether or not the native core opened.
void registerUpdate();

}  // namespace kestrix
