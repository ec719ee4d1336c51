#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/hud_style.h"
#include "flight_view/flight_mode_menu.h"
#include "telemetry/autopilot_kind.h"
#include "telemetry/flight_mode_choice.h"

namespace kestrix {

struct HudFlightModeSelectorContent {
    QString label;  // the mode name to show, "—" when none
    AutopilotKind autopilot = AutopilotKind::unknown;
    std::vector<FlightModeChoice> modes;
    bool enabled = true;  // false while a mode change is in progress
    int width = 120;      // the least width of the item

    bool operator==(const HudFlightModeSelectorContent&) const = default;
};

// The strip's mode item. When a mode change may be asked (enabled, and the vehicle reported
// modes) it is cyan and a tap opens the mode menu above it; otherwise it is muted and inert.
// The menu lies over the whole window with a transparent layer that closes it on a tap
// outside.
class HudFlightModeSelector : public QWidget {
    Q_OBJECT

  public:
    using OnSelected = std::function<void(const FlightModeChoice&)>;

    HudFlightModeSelector(HudFlightModeSelectorContent content, OnSelected onSelected,
                          QWidget* parent = nullptr);
    ~HudFlightModeSelector() override;

    const HudFlightModeSelectorContent& content() const { return _content; }
    // When the selector can no longer open while its menu is shown, the menu shows nothing at
    // once and is closed after the current turn of the event loop.
    void setContent(HudFlightModeSelectorContent content);

    bool canOpen() const { return _content.enabled && !_content.modes.empty(); }
    bool isMenuShown() const { return _menuShown; }
    FlightModeMenu* menu() const { return _menu; }

    void toggle();
    void close();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void applyContent();
    void openMenu();
    void buildMenu();
    void destroyOverlay();
    void placeMenu();
    void syncOverlay(bool selectorShown);
    void watchAncestors(bool watch);
    void choose(const FlightModeChoice& choice);

    HudFlightModeSelectorContent _content;
    OnSelected _onSelected;
    HudCaption _caption;
    QString _displayName;
    bool _menuShown = false;
    bool _pressed = false;
    QPointer<QWidget> _barrier;
    QPointer<FlightModeMenu> _menu;
    QList<QPointer<QWidget>> _watched;
};

}  // namespace kestrix
