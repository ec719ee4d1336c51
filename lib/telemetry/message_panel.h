#pragma once

#include <QFrame>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/bloc.h"
#include "core/clock.h"
#include "telemetry/messages_bloc.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kestrix {

class AskAiButton;

// Shows a short note to the operator for the given time, replacing the note on screen.
using ShowSnack = std::function<void(const QString& text, Clock::Duration duration)>;
// Opens the AI error diagnosis for a message.
using AskAiAction = std::function<void(const VehicleMessage& message)>;

// One message: a level-coloured bar on the left, the level badge, time and vehicle, then the
// text (with the AI button for errors). A tap elsewhere copies the text.
class MessageTile : public QWidget {
    Q_OBJECT

  public:
    static constexpr Clock::Duration kTooltipDelay{600};
    static constexpr Clock::Duration kCopiedDuration{2000};

    // onAskAi: only for error messages; an error message without one gets a disabled button.
    MessageTile(VehicleMessage message, AskAiAction onAskAi, ShowSnack showSnack, Clock& clock,
                QWidget* parent = nullptr);

    const VehicleMessage& message() const { return _message; }
    // Null for messages that are not errors.
    AskAiButton* askAiButton() const { return _askAi; }
    // Puts the text on the clipboard and says so.
    void copy();

  protected:
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void hovered(const QPoint& position);

    VehicleMessage _message;
    ShowSnack _showSnack;
    Clock& _clock;
    AskAiButton* _askAi = nullptr;
    TimerHandle _tooltipTimer;
};

// The drop-down list of the vehicle messages, 420 wide: a header with the count and "清除全部",
// then the messages newest first (at most 480 high, scrolling) or "目前沒有訊息". Escape asks to
// close it.
class MessagePanel : public QFrame {
    Q_OBJECT

  public:
    using MessagesHolder = Bloc<MessagesState, MessagesEvent>;
    static constexpr int kWidth = 420;
    static constexpr int kMaxListHeight = 480;

    MessagePanel(std::shared_ptr<MessagesHolder> messages, AskAiAction onAskAi, ShowSnack showSnack,
                 std::function<void()> onCloseRequested, Clock& clock, QWidget* parent = nullptr);

    QString title() const;
    QPushButton* clearButton() const { return _clear; }
    // The tiles in list order.
    QList<MessageTile*> tiles() const;
    QLabel* emptyNote() const { return _empty; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void render(const MessagesState& state);
    void fitHeight();

    std::shared_ptr<MessagesHolder> _messages;
    AskAiAction _onAskAi;
    ShowSnack _showSnack;
    std::function<void()> _onCloseRequested;
    Clock& _clock;
    QLabel* _title;
    QPushButton* _clear;
    QLabel* _empty;
    QScrollArea* _scroll;
    QWidget* _list;
    QVBoxLayout* _listLayout;
    std::map<int, MessageTile*> _tiles;  // by message id
    std::vector<QFrame*> _dividers;
    Subscription _subscription;
};

}  // namespace kestrix
