#pragma once

namespace kestrix {

// Plays the desktop's alert sound once; nothing else.
class AlertSound {
  public:
    virtual ~AlertSound() = default;
    virtual void play() = 0;
};

}  // namespace kestrix
