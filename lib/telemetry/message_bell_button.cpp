/*
 * Keeps a tool button's icon in step with a shared message state and opens or closes one
 * MessagePanel as a child of the button's window. While the panel is open, the button filters the
 * events of that window, to keep the panel placed, and of the application, to notice presses
 * outside it. openPanel installs both filters and closePanel removes them, so the two must stay
 * paired.
 */
#include "telemetry/message_bell_button.h"

#include <QApplication>
#include <QMouseEvent>

#include "core/status_colors.h"
#include "telemetry/alert_icons.h"

namespace kestrix {

using namespace status_colors;

MessageBellButton::MessageBellButton(std::shared_ptr<MessagesHolder> messages, ShowSnack showSnack,
                                     AskAiAction onAskAi, Clock& clock, QWidget* parent)
    : QToolButton(parent),
      _messages(std::move(messages)),
      _showSnack(std::move(showSnack)),
      _onAskAi(std::move(onAskAi)),
      _clock(clock) {
    setObjectName(QStringLiteral("messageBell"));
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("訊息"));
    // Sets the first icon from the current state, so the button need not wait for the stream.
    showMessages(!_messages->state().messages.empty());
    connect(this, &QToolButton::clicked, this, &MessageBellButton::togglePanel);
    _subscription = _messages->stream().listen(
        [this](const MessagesState& state) { showMessages(!state.messages.empty()); });
}

MessageBellButton::~MessageBellButton() {
    _subscription.cancel();
    closePanel();
}

void MessageBellButton::showMessages(bool hasMessages) {
    // The flag starts false, so an empty first state would look unchanged; the null icon check
    // still lets that call set the outlined bell.
    if (hasMessages == _hasMessages && !icon().isNull()) return;
    _hasMessages = hasMessages;
    setIcon(hasMessages ? alertIcon(AlertIcon::bell, color(kPinkRed))
                        : alertIcon(AlertIcon::bellOutlined, Qt::white));
}

void MessageBellButton::togglePanel() {
    if (_panel) {
        closePanel();
    } else {
        openPanel();
    }
}

void MessageBellButton::openPanel() {
    if (_panel) return;
    _host = window();
    AskAiAction ask;
    // Wrapped only if there is an action, because an empty function is what disables the AI
    // buttons.
    if (_onAskAi) ask = [this](const VehicleMessage& message) { askAi(message); };
    _panel = new MessagePanel(
        _messages, std::move(ask), _showSnack, [this] { closePanel(); }, _clock, _host);
    _host->installEventFilter(this);
    qApp->installEventFilter(this);
    placePanel();
    _panel->show();
    _panel->raise();
    _panel->setFocus(Qt::PopupFocusReason);
}

void MessageBellButton::closePanel() {
    if (!_panel) return;
    qApp->removeEventFilter(this);
    if (_host) _host->removeEventFilter(this);
    // Deleted later: the close may come from inside one of the panel's own handlers.
    _panel->hide();
    _panel->deleteLater();
    // Cleared by hand: the QPointer would turn null only at the actual deletion, and isPanelOpen
    // must be false at once.
    _panel = nullptr;
}

void MessageBellButton::askAi(const VehicleMessage& message) {
    closePanel();
    if (_onAskAi) _onAskAi(message);
}

void MessageBellButton::placePanel() {
    if (!_panel || !_host) return;
    _panel->adjustSize();
    const QPoint bottomRight = mapTo(_host, QPoint(width(), height()));
    // With the bell's right edge at 1000 and a panel 420 wide, the panel starts at 580.
    _panel->move(bottomRight.x() - _panel->width(), bottomRight.y());
}

bool MessageBellButton::eventFilter(QObject* watched, QEvent* event) {
    if (_panel && watched == _host &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        placePanel();
    }
    if (_panel && event->type() == QEvent::MouseButtonPress) {
        auto* target = qobject_cast<QWidget*>(watched);
        // A press on the bell is left to clicked; closing here as well would make that click
        // reopen the panel.
        if (target && target != _panel && !_panel->isAncestorOf(target) && target != this &&
            !isAncestorOf(target) && target->window() == _host) {
            closePanel();
        }
    }
    return QToolButton::eventFilter(watched, event);
}

}  // namespace kestrix
