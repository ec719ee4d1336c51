#pragma once

#include <QUrl>

namespace kestrix {

// The update group: the running program's version information (AppVersionInfo), which the
// window title reads, and, when a feed address is set, the update path and its state holder.
// Registered whether or not the native core opened.
void registerUpdate(const QUrl& feedBase);

}  // namespace kestrix
