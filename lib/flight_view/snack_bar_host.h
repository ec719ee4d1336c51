#pragma once

#include <QString>
#include <QWidget>
#include <deque>
#include <utility>

#include "core/clock.h"

class QLabel;

namespace kestrix {

// The main screen's snack bars: one at a time, 480 wide, floating 112 px above the bottom
// edge so it clears the head-up strip; each stays 4 s unless told otherwise, later ones wait
// their turn. Texts show as plain text, never as markup.
class SnackBarHost : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 480;
    static constexpr int kBottomGap = 112;
    static constexpr Clock::Duration kDuration{4000};

    explicit SnackBarHost(Clock& clock, QWidget* parent);

    void showMessage(const QString& text, Clock::Duration duration = kDuration);
    // Takes the place of the snack bar on screen at once; the waiting ones follow it.
    void replaceMessage(const QString& text, Clock::Duration duration = kDuration);
    // Takes the snack bar on screen away; the next waiting one follows.
    void hideCurrent();
    // The text on screen, empty when none.
    QString currentText() const;
    std::size_t waiting() const { return _queue.size(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void showNext();
    void present(const QString& text, Clock::Duration duration);
    void place();

    Clock& _clock;
    QLabel* _text;
    std::deque<std::pair<QString, Clock::Duration>> _queue;
    TimerHandle _timer;
};

}  // namespace kestrix
