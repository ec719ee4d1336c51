/*
 * Lays out an app bar with the logo and a full-screen button above an empty area in the page
 * colour.
 */
#include "shell/main_screen_placeholder.h"

#include <QPalette>
#include <QVBoxLayout>

#include "core/app_logo.h"
#include "core/app_theme.h"
#include "core/fullscreen_toggle_button.h"
#include "shell/page_app_bar.h"

namespace kestrix {

MainScreenPlaceholder::MainScreenPlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mainScreenPlaceholder"));
    // A plain child widget does not paint its palette background by default, so the colour set
    // below would not show without this.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgba(AppTheme::kPageBackground));
    setPalette(background);

    auto* fullscreen = new FullscreenToggleButton;
    fullscreen->setObjectName(QStringLiteral("fullscreenToggle"));
    auto* appBar = new PageAppBar(new AppLogo(28), {fullscreen}, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    // Takes up the remaining height, which keeps the app bar at the top instead of centred.
    layout->addStretch(1);
}

}  // namespace kestrix
