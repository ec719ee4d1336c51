#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "telemetry/alert_sound.h"

namespace kestrix {

// The desktop's own alert sound: the sound theme's bell through canberra-gtk-play, else the
// freedesktop theme's bell file through paplay, else the terminal bell. The player runs in the
// background with a fixed argument list; when it cannot start or exits with an error (no sound
// server, a missing theme) the terminal bell rings instead.
class SystemAlertSound final : public AlertSound {
  public:
    using Bell = std::function<void()>;

    SystemAlertSound();
    // A given player (empty: none) and bell.
    SystemAlertSound(QString program, QStringList arguments, Bell bell);

    void play() override;
    // A player started here is still running.
    bool isPlaying() const { return *_playing > 0; }

  private:
    QString _program;
    QStringList _arguments;
    Bell _bell;
    std::shared_ptr<int> _playing = std::make_shared<int>(0);
};

}  // namespace kestrix
