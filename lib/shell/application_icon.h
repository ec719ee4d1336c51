#pragma once

#include <QIcon>

namespace kestrix {

// The application icon the window carries, in the sizes 256, 48, 32 and 16 pixels.
QIcon applicationIcon();

}  // namespace kestrix
