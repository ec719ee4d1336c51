/*
 * Builds one button per base map and keeps them in step with a shared BasemapHolder. A click
 * changes nothing here directly: it adds a BasemapSelected event to the holder, and the highlight
 * moves once the holder's stream delivers a state to render(). The constructor creates the buttons
 * before the first render(), which uses their pointers unchecked.
 */
#include "maps/map_basemap_switcher.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "maps/basemap_texts.h"

namespace kestrix {

namespace {

QString switchLabel(BasemapKind kind) {
    switch (kind) {
        case BasemapKind::streetOffline:
            return QStringLiteral("街道");
        case BasemapKind::satelliteOnline:
            return QStringLiteral("衛星");
        case BasemapKind::globe3d:
            return QStringLiteral("3D");
    }
    return {};
}

// Only the globe can be unavailable, and only for an issue other than loadFailed: after a failed
// load it still counts as available, so it can be selected again.
bool available(BasemapKind kind, const BasemapState& state) {
    return kind != BasemapKind::globe3d || !state.globe3dIssue ||
           *state.globe3dIssue == Globe3dIssue::loadFailed;
}

}  // namespace

MapBasemapSwitcher::MapBasemapSwitcher(std::shared_ptr<BasemapHolder> basemap, QWidget* parent)
    : MapControlPanel(parent), _basemap(std::move(basemap)) {
    setObjectName(QStringLiteral("map-basemap-switcher"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(2);
    for (BasemapKind kind : kBasemapListOrder) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("basemap-switch-") + basemapKindName(kind));
        button->setText(switchLabel(kind));
        button->setFixedSize(36, 28);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this, [this, kind] { _basemap->add(BasemapSelected{kind}); });
        // The kind's numeric value is the index, so it must stay within 0 to 2; the order in the
        // column comes from kBasemapListOrder instead.
        _buttons[static_cast<int>(kind)] = button;
        column->addWidget(button);
    }
    render(_basemap->state());
    _subscription = _basemap->stream().listen([this](const BasemapState& state) { render(state); });
    adjustSize();
}

QToolButton* MapBasemapSwitcher::button(BasemapKind kind) const { return _buttons[static_cast<int>(kind)]; }

void MapBasemapSwitcher::render(const BasemapState& state) {
    const BasemapKind shown = state.shown();
    for (BasemapKind kind : kBasemapListOrder) {
        QToolButton* button = _buttons[static_cast<int>(kind)];
        const bool active = kind == shown;
        const bool canHave = available(kind, state);
        // The shown map's button is disabled as well, so it cannot be selected twice; the style
        // below tests active first and so highlights it rather than greying it.
        button->setEnabled(canHave && !active);
        button->setToolTip(canHave
                               ? basemapTitle(kind)
                               : basemapTitle(kind) + QStringLiteral("：") + basemapSubtitle(kind, state));
        // The rule is left open here; each branch below adds its colours and the closing brace.
        QString style = QStringLiteral("QToolButton { border: none; border-radius: 5px; font-size: 13px; ");
        if (active) {
            style +=
                QStringLiteral("color: #FFD600; font-weight: bold; background: rgba(255, 255, 255, 46); }");
        } else if (!canHave) {
            style += QStringLiteral("color: rgba(255, 255, 255, 70); background: transparent; }");
        } else {
            style += QStringLiteral(
                "color: white; background: transparent; }"
                "QToolButton:hover { background: rgba(255, 255, 255, 30); }");
        }
        button->setStyleSheet(style);
    }
}

}  // namespace kestrix
