#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QStackedLayout;

namespace kestrix {

class SlideToConfirm;

// Switches the setup page into tuning mode, where every gain tap writes at once, and back.
// It only asks: the owner's callbacks decide.
class TuningUnlockPanel final : public QWidget {
    Q_OBJECT

  public:
    TuningUnlockPanel(std::function<void()> unlock, std::function<void()> lock, QWidget* parent = nullptr);
    // `paused`: an apply or calibration runs.
    void setView(bool unlocked, bool paused);

  private:
    void newSlide();

    std::function<void()> _unlock;
    QWidget* _locked;
    QWidget* _unlocked;
    QLabel* _unlockedText;
    SlideToConfirm* _slide = nullptr;
    bool _wasUnlocked = false;
};

}  // namespace kestrix
