#pragma once

#include <QString>

namespace kestrix {

// Loads the fonts the application ships (the head-up display's monospaced "ShareTechMono")
// and makes the Chinese face of Noto CJK the fallback for Traditional Chinese text. Call once
// after the QApplication exists and before the first window is shown. Returns false when the
// bundled font could not be loaded; the head-up text then falls back to the system monospace.
bool registerApplicationFonts();

}  // namespace kestrix
