/*
 * Keeps at most one child, a video panel or a failure message, inside a shared content widget.
 * setState deletes the child that no longer fits and makes or updates the other. The QPointers
 * turn null when their widget is deleted, so they also serve as the test for what exists. A resize
 * passes from the overlay to the frame, and the content widget stretches its children to its own
 * size.
 */
#include "flight_view/live_video_overlay.h"

#include <QResizeEvent>

#include "flight_view/picture_in_picture_swap.h"
#include "video/live_video_frame.h"
#include "video/live_video_message.h"
#include "video/live_video_panel.h"

namespace kestrix {

namespace {

// Lays out its children on a resize only, so a child added later needs its geometry set by whoever
// adds it, as setState does.
class FillingContent : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void resizeEvent(QResizeEvent*) override {
        for (QObject* child : children()) {
            if (auto* widget = qobject_cast<QWidget*>(child)) widget->setGeometry(rect());
        }
    }
};

}  // namespace

LiveVideoOverlay::LiveVideoOverlay(std::function<void()> onSwap, VideoPlayerFactory makePlayer, Clock& clock,
                                   QWidget* parent)
    : QWidget(parent), _makePlayer(std::move(makePlayer)), _clock(clock), _content(new FillingContent) {
    setObjectName(QStringLiteral("video-slot"));
    _swap = new PictureInPictureSwap(_content, QStringLiteral("切換為主畫面影像"), false, std::move(onSwap));
    _frame = new LiveVideoFrame(_swap, this);
    hide();
}

void LiveVideoOverlay::setState(const LiveVideoState& state) {
    _status = state.status;
    switch (state.status) {
        case LiveVideoStatus::off:
            delete _panel.data();
            delete _message.data();
            _panelKey.reset();
            hide();
            return;
        case LiveVideoStatus::failure:
            delete _panel.data();
            // With the key gone, a recovery makes a new panel even when the reopen count is the
            // same as before the failure.
            _panelKey.reset();
            if (!_message) _message = new LiveVideoMessage(QString(), std::nullopt, _content);
            _message->setMessage(state.error.value_or(QStringLiteral("即時影像無法啟動")), QColor::fromRgba(0xFFFFB300));
            _message->setGeometry(_content->rect());
            _message->show();
            break;
        case LiveVideoStatus::ready: {
            delete _message.data();
            const LiveVideoStream stream = state.stream.value_or(LiveVideoStream{});
            // A new reopen count is a new panel, and with it a new player.
            if (_panel && _panelKey == state.reopenCount) {
                // Count 3 followed by 3 lands here and keeps the player; 3 followed by 4 replaces
                // the panel.
                _panel->setStream(stream);
            } else {
                delete _panel.data();
                _panel = new LiveVideoPanel(stream, _makePlayer, _clock, _content);
                _panelKey = state.reopenCount;
                _panel->setGeometry(_content->rect());
                _panel->show();
            }
            break;
        }
    }
    show();
}

void LiveVideoOverlay::setPip(bool isPip) { _swap->setPip(isPip); }

void LiveVideoOverlay::resizeEvent(QResizeEvent*) { _frame->setGeometry(rect()); }

}  // namespace kestrix
