#pragma once

#include <QColor>
#include <QIcon>

namespace kestrix {

enum class SettingsIcon { save, add, edit, remove, update };

// Small line icons of the settings page.
QIcon settingsIcon(SettingsIcon icon, const QColor& color);

}  // namespace kestrix
