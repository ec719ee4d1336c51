#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "flight_view/flight_command_rules.h"
#include "flight_view/paint_cache.h"

namespace kestrix {

// What the bar shows: which buttons are enabled and which one reads "送出中".
struct FlightCommandBarContent {
    FlightCommandAvailability availability;
    std::optional<FlightCommandSlot> pending;

    bool operator==(const FlightCommandBarContent&) const = default;
};

// The actions of the seven buttons, top to bottom.
struct FlightCommandActions {
    std::function<void()> arm{};
    std::function<void()> disarm{};
    std::function<void()> takeoff{};
    std::function<void()> changeAltitude{};
    std::function<void()> changeSpeed{};
    std::function<void()> land{};
    std::function<void()> returnHome{};
};

// One button of the bar: centred text, white when enabled, muted when not; only an enabled
// button reacts to a tap.
class CommandBarButton : public QWidget {
    Q_OBJECT

  public:
    CommandBarButton(QString identity, std::function<void()> action, QWidget* parent);

    void setLook(const QString& label, bool enabled);
    const QString& label() const { return _label; }
    bool isCommandEnabled() const { return _enabled; }
    // As an operator's tap: nothing when disabled.
    void tap();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> _action;
    QString _label;
    bool _enabled = false;
    bool _pressed = false;
    void draw(QPainter& painter);
    PaintCache _drawing;
};

// The flight command bar: a column 88 wide on a dark translucent panel with a thin accent
// border, at the right edge of the view area.
class FlightCommandBar : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 88;

    explicit FlightCommandBar(FlightCommandActions actions, QWidget* parent = nullptr);

    void setContent(const FlightCommandBarContent& content);
    const FlightCommandBarContent& content() const { return _content; }
    // By identity, e.g. "flight-cmd-takeoff"; null for an unknown one.
    CommandBarButton* button(const QString& identity) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void apply();

    FlightCommandBarContent _content;
    std::array<CommandBarButton*, 7> _buttons{};
};

}  // namespace kestrix
