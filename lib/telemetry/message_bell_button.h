#pragma once

#include <QPointer>
#include <QToolButton>
#include <memory>

#include "core/clock.h"
#include "telemetry/message_panel.h"

namespace kestrix {

// The app-bar bell: red and filled while there are messages, white and outlined without. A
// press opens the message panel below it, right edges aligned, over the window; another press,
// Escape in the panel or a press anywhere outside the panel and the bell closes it.
class MessageBellButton : public QToolButton {
    Q_OBJECT

  public:
    using MessagesHolder = MessagePanel::MessagesHolder;

    // showSnack: how the window shows a short note (the copy confirmation). onAskAi: opens the
    // AI error diagnosis of a message; without it the AI buttons are disabled.
    MessageBellButton(std::shared_ptr<MessagesHolder> messages, ShowSnack showSnack, AskAiAction onAskAi = {},
                      Clock& clock = systemClock(), QWidget* parent = nullptr);
    ~MessageBellButton() override;

    bool hasMessages() const { return _hasMessages; }
    // Null while closed.
    MessagePanel* panel() const { return _panel; }
    bool isPanelOpen() const { return _panel != nullptr; }
    void openPanel();
    void closePanel();
    void togglePanel();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showMessages(bool hasMessages);
    void placePanel();
    void askAi(const VehicleMessage& message);

    std::shared_ptr<MessagesHolder> _messages;
    ShowSnack _showSnack;
    AskAiAction _onAskAi;
    Clock& _clock;
    bool _hasMessages = false;
    QPointer<MessagePanel> _panel;
    QPointer<QWidget> _host;
    Subscription _subscription;
};

}  // namespace kestrix
