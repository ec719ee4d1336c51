#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/clock.h"
#include "video/live_video_message.h"
#include "video/live_video_panel.h"
#include "video/live_video_state.h"
#include "video/video_player.h"

namespace kestrix {

class LiveVideoFrame;
class PictureInPictureSwap;

// Turns the live-video state into the video slot's view: nothing while off; the video panel
// (a new one for each reopen count) or the failure text, inside the picture-in-picture swap,
// inside the video frame.
class LiveVideoOverlay : public QWidget {
    Q_OBJECT

  public:
    LiveVideoOverlay(std::function<void()> onSwap, VideoPlayerFactory makePlayer = {}, Clock& clock = systemClock(),
                     QWidget* parent = nullptr);

    void setState(const LiveVideoState& state);
    void setPip(bool isPip);
    // Whether there is anything to show (not off).
    bool showsVideo() const { return _status != LiveVideoStatus::off; }

    LiveVideoPanel* panel() const { return _panel; }
    LiveVideoMessage* message() const { return _message; }
    PictureInPictureSwap* swap() const { return _swap; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    VideoPlayerFactory _makePlayer;
    Clock& _clock;
    LiveVideoStatus _status = LiveVideoStatus::off;
    std::optional<int> _panelKey;
    QWidget* _content;
    PictureInPictureSwap* _swap;
    LiveVideoFrame* _frame;
    QPointer<LiveVideoPanel> _panel;
    QPointer<LiveVideoMessage> _message;
};

}  // namespace kestrix
