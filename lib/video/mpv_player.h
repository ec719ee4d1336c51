#pragma once

#include <QPointer>
#include <optional>

#include "video/video_player.h"

struct mpv_handle;

namespace kestrix {

class MpvVideoView;

// The embedded player on libmpv. Its events are read on the event loop; the picture is drawn
// through mpv's render API into an OpenGL view.
class MpvPlayer final : public VideoPlayer {
    Q_OBJECT

  public:
    // Throws std::runtime_error when libmpv cannot be set up.
    MpvPlayer(const QString& title, qint64 demuxerBufferBytes);
    ~MpvPlayer() override;

    QCoro::Task<void> setPlayerProperty(QString name, QString value) override;
    QCoro::Task<void> open(QString url) override;
    QWidget* view(QWidget* parent) override;
    QFuture<void> dispose() override;

    // Reads what mpv has to say; posted by mpv's wake-up call.
    Q_INVOKABLE void readEvents();

  private:

    mpv_handle* _handle = nullptr;
    QPointer<MpvVideoView> _view;
    std::optional<QFuture<void>> _disposed;
};

// Whether OpenGL views can be shown: not on the offscreen or minimal platforms.
bool videoViewsAvailable();

// The players of the program: libmpv where views can be shown, none elsewhere.
VideoPlayerFactory defaultVideoPlayerFactory();

}  // namespace kestrix
