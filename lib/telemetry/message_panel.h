#pragma once

#include <QFrame>
#include <functional>
#include <memory>

#include "core/bloc.h"
#include "core/clock.h"
#include "telemetry/message_list_view.h"
#include "telemetry/messages_bloc.h"

class QLabel;
class QPushButton;

namespace kestrix {

// The drop-down list of the vehicle messages, 420 wide: a header with the count and "清除全部",
// then the messages newest first (at most 480 high, scrolling) or "目前沒有訊息". Escape asks to
// close it.
class MessagePanel : public QFrame {
    Q_OBJECT

  public:
    using MessagesHolder = Bloc<MessagesState, MessagesEvent>;
    static constexpr int kWidth = 420;
    static constexpr int kMaxListHeight = 480;

    // onAskAi is given only error messages; without it their AI buttons are disabled.
    MessagePanel(std::shared_ptr<MessagesHolder> messages, AskAiAction onAskAi, ShowSnack showSnack,
                 std::function<void()> onCloseRequested, Clock& clock, QWidget* parent = nullptr);

    QString title() const;
    QPushButton* clearButton() const { return _clear; }
    MessageListView* list() const { return _list; }
    QLabel* emptyNote() const { return _empty; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void render(const MessagesState& state);

    std::shared_ptr<MessagesHolder> _messages;
    std::function<void()> _onCloseRequested;
    QLabel* _title;
    QPushButton* _clear;
    QLabel* _empty;
    MessageListView* _list;
    Subscription _subscription;
};

}  // namespace kestrix
