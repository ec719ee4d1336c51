/*
 * Shows a logo above a turning progress ring, centred on the page, and reports through
 * firstShown() when it first appears.
 */
#include "shell/startup_page.h"

#include <QPalette>
#include <QVBoxLayout>

#include "core/app_logo.h"
#include "core/app_theme.h"
#include "shell/progress_ring.h"

namespace kestrix {

StartupPage::StartupPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("startupPage"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgba(AppTheme::kPageBackground));
    setPalette(background);

    auto* layout = new QVBoxLayout(this);
    // Equal stretches above and below keep the pair in the vertical middle.
    layout->addStretch();
    layout->addWidget(new AppLogo(kLogoSize, {}, this), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(new ProgressRing(24, this), 0, Qt::AlignHCenter);
    layout->addStretch();
}

void StartupPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events can come again, for example when a minimized window is restored; the flag keeps
    // the signal to one emission.
    if (!_shown) {
        _shown = true;
        emit firstShown();
    }
}

}  // namespace kestrix
