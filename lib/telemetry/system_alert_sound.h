#pragma once

#include <QString>
#include <QStringList>

#include "telemetry/alert_sound.h"

namespace kestrix {

// The desktop's own alert sound: the sound theme's bell through canberra-gtk-play, else the
// freedesktop theme's bell file through paplay, else the terminal bell. The player runs
// detached with a fixed argument list and is not waited for.
class SystemAlertSound final : public AlertSound {
  public:
    SystemAlertSound();

    void play() override;

  private:
    // Empty: the terminal bell.
    QString _program;
    QStringList _arguments;
};

}  // namespace kestrix
