#pragma once

#include <QDialog>
#include <memory>

#include "core/stream.h"
#include "update/update_bloc.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

namespace kestrix {

// The offer of a release with its download and hand-off. Closed only by its buttons; closes
// itself once the holder is idle again.
class UpdateDialog : public QDialog {
    Q_OBJECT

  public:
    explicit UpdateDialog(std::shared_ptr<UpdateHolder> holder, QWidget* parent = nullptr);
    ~UpdateDialog() override;

    // True while some dialog exists.
    static bool exists();

    QPushButton* button(const QString& text) const;
    QLabel* statusLabel() const { return _status; }

  protected:
    void reject() override {}

  private:
    void render(const UpdateState& state);

    std::shared_ptr<UpdateHolder> _holder;
    Subscription _subscription;
    QLabel* _title;
    QLabel* _versions;
    QLabel* _interrupted;
    QLabel* _unsupported;
    QVBoxLayout* _notes;
    QProgressBar* _progress;
    QLabel* _status;
    QHBoxLayout* _buttons;
    QString _shownNotes;
    bool _notesShown = false;
};

}  // namespace kestrix
