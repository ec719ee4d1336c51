/*
 * Draws a vertical bar of flight command buttons and routes clicks to the supplied actions. The
 * bar builds its buttons from a fixed table and turns new content into a label and an enabled flag
 * for each. A button tracks its own press, invalidates its drawing when its look changes, and runs
 * its action when a press ends inside it. Table, handlers and flags are matched by index, so their
 * orders must agree.
 */
#include "flight_view/command_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/status_colors.h"

namespace kestrix {

using namespace status_colors;

namespace {

constexpr int kButtonHeight = 44;

struct ButtonEntry {
    const char* identity;
    const char* label;
    std::optional<FlightCommandSlot> slot;  // none: never reads "送出中"
};

// This order is also the order on screen. A new button needs the same position in the handler
// array of the constructor and the enabled array of apply(), and a larger size in each.
constexpr std::array<ButtonEntry, 7> kButtons{{
    {"flight-cmd-arm", "解鎖", FlightCommandSlot::arm},
    {"flight-cmd-disarm", "上鎖", FlightCommandSlot::disarm},
    {"flight-cmd-takeoff", "起飛", FlightCommandSlot::takeoff},
    {"flight-cmd-change-alt", "變更高度", std::nullopt},
    {"flight-cmd-change-speed", "變更速度", FlightCommandSlot::changeSpeed},
    {"flight-cmd-land", "降落", FlightCommandSlot::land},
    {"flight-cmd-rtl", "返航", std::nullopt},
}};

}  // namespace

CommandBarButton::CommandBarButton(QString identity, std::function<void()> action, QWidget* parent)
    : QWidget(parent), _action(std::move(action)) {
    setObjectName(identity);
    setFixedHeight(kButtonHeight);
    setAttribute(Qt::WA_Hover);
}

void CommandBarButton::setLook(const QString& label, bool enabled) {
    // Equal looks return early, so content that changes one button does not redraw the others.
    if (label == _label && enabled == _enabled) return;
    _label = label;
    _enabled = enabled;
    // Disabling drops a press in progress, so its release runs nothing even if the button is
    // enabled again in between.
    if (!enabled) _pressed = false;
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    _drawing.invalidate();
    update();
}

void CommandBarButton::tap() {
    if (!_enabled || !_action) return;
    // Runs a copy, because the action may destroy this button and the stored function with it.
    auto action = _action;
    action();
}

QSize CommandBarButton::sizeHint() const { return {FlightCommandBar::kWidth, kButtonHeight}; }

void CommandBarButton::enterEvent(QEnterEvent* event) {
    // Hovering changes the background, so the drawing has to be made again, not just shown again.
    _drawing.invalidate();
    update();
    QWidget::enterEvent(event);
}

void CommandBarButton::leaveEvent(QEvent* event) {
    _drawing.invalidate();
    update();
    QWidget::leaveEvent(event);
}

void CommandBarButton::paintEvent(QPaintEvent*) {
    _drawing.paint(*this, [this](QPainter& painter) { draw(painter); });
}

void CommandBarButton::draw(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
    // A held button keeps its stronger highlight even when the pointer is no longer over it.
    if (_enabled && (underMouse() || _pressed)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(kWhite, _pressed ? 0.14 : 0.07));
        painter.drawRoundedRect(box, 6, 6);
    }
    QFont font = this->font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(_enabled ? color(kWhite) : color(kMuted));
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, _label);
}

void CommandBarButton::mousePressEvent(QMouseEvent* event) {
    // Accepted even when disabled, so the click does not travel on to the parent widget.
    event->accept();
    if (!_enabled || event->button() != Qt::LeftButton) return;
    _pressed = true;
    _drawing.invalidate();
    update();
}

void CommandBarButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool wasPressed = std::exchange(_pressed, false);
    _drawing.invalidate();
    update();
    // Stays the last step, since the action may destroy the button. Moving off before letting go
    // cancels the click.
    if (wasPressed && rect().contains(event->position().toPoint())) tap();
}

FlightCommandBar::FlightCommandBar(FlightCommandActions actions, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("flight-command-bar"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    const std::array<std::function<void()>, 7> handlers{
        actions.arm,         actions.disarm, actions.takeoff,   actions.changeAltitude,
        actions.changeSpeed, actions.land,   actions.returnHome};
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        _buttons[i] = new CommandBarButton(QString::fromUtf8(kButtons[i].identity), handlers[i], this);
        column->addWidget(_buttons[i]);
    }
    // Called directly because setContent() returns early for content equal to the default, which
    // would leave the buttons without labels.
    apply();
    adjustSize();
}

void FlightCommandBar::setContent(const FlightCommandBarContent& content) {
    if (content == _content) return;
    _content = content;
    apply();
}

// Matches the object name given from the table, such as "flight-cmd-land"; an unknown identity
// gives null.
CommandBarButton* FlightCommandBar::button(const QString& identity) const {
    for (CommandBarButton* button : _buttons)
        if (button->objectName() == identity) return button;
    return nullptr;
}

void FlightCommandBar::apply() {
    const FlightCommandAvailability& a = _content.availability;
    const std::array<bool, 7> enabled{a.arm,         a.disarm, a.takeoff,   a.changeAltitude,
                                      a.changeSpeed, a.land,   a.returnHome};
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        // The slot is tested first because two empty optionals compare equal: without it, the
        // entries that have no slot would read as sending whenever nothing is pending. The enabled
        // flag is passed on separately and does not depend on this.
        const bool sending = kButtons[i].slot && _content.pending == kButtons[i].slot;
        _buttons[i]->setLook(sending ? QStringLiteral("送出中") : QString::fromUtf8(kButtons[i].label),
                             enabled[i]);
    }
}

void FlightCommandBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(kCyan, 0.45), 1));
    painter.setBrush(withOpacity(kPanel, 0.88));
    // The half-pixel inset centres the one-pixel border on the outermost pixels, so the widget's
    // edge does not cut it.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace kestrix
