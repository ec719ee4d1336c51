#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

namespace kestrix {

class SlideToConfirm;

// A warning that hands work to the autopilot: its lines, then a red slide that answers yes.
// "取消", focused at opening, and any other way of closing answer no.
class TuningConfirmDialog final : public QDialog {
    Q_OBJECT

  public:
    // An empty line leaves a blank line.
    TuningConfirmDialog(const QString& title, const QStringList& lines, const QString& slideLabel,
                        QWidget* parent = nullptr);
    SlideToConfirm* slide() const { return _slide; }

    // Opens the dialog without holding the event loop; `answered` runs once with the answer.
    static TuningConfirmDialog* ask(QWidget* parent, const QString& title, const QStringList& lines,
                                    const QString& slideLabel, std::function<void(bool)> answered);

  private:
    SlideToConfirm* _slide;
};

// The texts of the two warnings.
QStringList autotuneWarningLines();
QStringList autoModeWarningLines();

}  // namespace kestrix
