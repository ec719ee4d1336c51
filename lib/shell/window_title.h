#pragma once

#include <QString>

class QWidget;

namespace kestrix {

// The product title every root shows in the desktop window's title bar.
inline constexpr const char* kProductTitle = "Norvale光學地面站軟體";

// Sets the window title to the product title (before the version is known) and the
// application icon.
void initDesktopWindow(QWidget& window);
// Sets the window title to the product title followed by " v" and `version`.
void setDesktopWindowVersion(QWidget& window, const QString& version);

}  // namespace kestrix
