#pragma once

#include <QLabel>
#include <QString>

#include "core/clock.h"

namespace kestrix {

// A short message floating at the bottom centre of its parent for a while; a new one takes the
// place of the one shown. Plain text only.
class TransientNotice : public QLabel {
  public:
    TransientNotice(Clock& clock, QWidget* parent);

    // Shown only while the parent is visible.
    void showText(const QString& text, Clock::Duration duration);
    // The text on screen, empty when none.
    QString shownText() const;

  private:
    Clock& _clock;
    TimerHandle _timer;
};

}  // namespace kestrix
