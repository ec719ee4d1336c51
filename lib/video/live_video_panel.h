#pragma once

#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/clock.h"
#include "video/live_video_stream.h"
#include "video/video_player.h"

namespace kestrix {

class LiveVideoMessage;

// Shows a live video stream in an embedded player. The player is tuned before every open and
// opened again 2 s after it ends, fails or logs a fatal error; until it shows a picture the
// panel says that it waits, and on which UDP port.
class LiveVideoPanel : public QWidget {
    Q_OBJECT

  public:
    static constexpr Clock::Duration kReopenDelay = std::chrono::seconds(2);
    // Set in this order before every open: a minimum-latency viewer of the relay's stream.
    static const std::array<std::pair<const char*, const char*>, 16> kPlayerProperties;

    explicit LiveVideoPanel(LiveVideoStream stream, VideoPlayerFactory makePlayer = {},
                            Clock& clock = systemClock(), QWidget* parent = nullptr);
    ~LiveVideoPanel() override;

    // A different stream opens again at once; an equal one changes nothing.
    void setStream(LiveVideoStream stream);
    const LiveVideoStream& stream() const { return _stream; }

    // Releases the players of every live panel and completes when all are disposed.
    static QCoro::Task<void> disposePlayers();

    bool hasVideo() const { return _hasVideo; }
    bool reopenPending() const { return _reopenTimer.isActive(); }
    // The waiting text over the picture; hidden while there is video.
    LiveVideoMessage* waitingMessage() const { return _waiting; }
    // The player's view, or a black placeholder without a player.
    QWidget* videoView() const { return _view; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QCoro::Task<void> open();
    void scheduleReopen();
    QFuture<void> releasePlayer();
    void setHasVideo(bool hasVideo);

    LiveVideoStream _stream;
    Clock& _clock;
    std::shared_ptr<VideoPlayer> _player;
    QWidget* _view = nullptr;
    LiveVideoMessage* _waiting = nullptr;
    TimerHandle _reopenTimer;
    bool _hasVideo = false;
    std::optional<QFuture<void>> _released;
};

}  // namespace kestrix
