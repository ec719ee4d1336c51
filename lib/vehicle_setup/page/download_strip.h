#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace kestrix {

class SetupNotice;
struct VehicleConfigState;

// Progress of the parameter download under the title bar, or a notice when it failed or ended
// with parameters missing.
class DownloadStrip : public QWidget {
    Q_OBJECT
  public:
    explicit DownloadStrip(QWidget* parent = nullptr);
    void render(const VehicleConfigState& state);

    // The notice shown, or empty.
    QString noticeText() const;
    // The counts under the progress bar, or empty.
    QString progressText() const;
    bool progressShown() const;

  private:
    QVBoxLayout* _layout;
    SetupNotice* _notice = nullptr;
    QProgressBar* _bar;
    QLabel* _counts;
    QWidget* _empty;
};

}  // namespace kestrix
