#pragma once

#include <qcoro/qcorotask.h>
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "mission/mission_planning_event.h"

class QPushButton;
class QVariantAnimation;

namespace kestrix {

// One answer of the delete dialog: a bordered box with a title and a subtitle, filled a little
// brighter while the mouse is over it (or it has the keyboard focus).
class MissionDeleteChoiceButton : public QAbstractButton {
    Q_OBJECT

  public:
    MissionDeleteChoiceButton(const QString& title, const QString& subtitle, bool danger, QWidget* parent);

    bool isDanger() const { return _danger; }
    bool hovered() const { return _hovered; }
    QString title() const { return _title; }
    QString subtitle() const { return _subtitle; }
    // The fill as painted now; it follows the hover with a short animation.
    QColor fillColor() const;
    QColor borderColor() const;

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void animateFill();

    QString _title;
    QString _subtitle;
    bool _danger;
    bool _hovered = false;
    // 0 shows the resting fill, 1 the hovered one.
    double _brightness = 0.0;
    QVariantAnimation* _animation;
};

// Asks before the plan is deleted whether to delete only the plan on this station or the
// vehicle's mission as well. A layer over the whole window that darkens it and takes every
// pointer event; the answer is given exactly once: by one of the three buttons, as
// `cancelled` on a tap outside the panel or Escape, and as `cancelled` when the layer is
// destroyed unanswered together with its window.
class MissionDeleteDialog : public QWidget {
    Q_OBJECT

  public:
    // Covers the window of `context`.
    explicit MissionDeleteDialog(QWidget* context);
    ~MissionDeleteDialog() override;

    // Shows the layer over the window. No control takes the keyboard focus: there is no
    // default answer.
    void open();

    std::optional<MissionDeleteChoice> choice() const { return _choice; }
    // Called once with the answer; replaced by a later call.
    void setOnChoice(std::function<void(MissionDeleteChoice)> onChoice) { _onChoice = std::move(onChoice); }

    QWidget* panel() const { return _panel; }
    MissionDeleteChoiceButton* localOnlyButton() const { return _localOnly; }
    MissionDeleteChoiceButton* localAndVehicleButton() const { return _localAndVehicle; }
    QPushButton* cancelButton() const { return _cancel; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab moves only between the dialog's own buttons.
    bool focusNextPrevChild(bool next) override;

  private:
    void placePanel();
    void answer(MissionDeleteChoice choice);
    void deliver(MissionDeleteChoice choice);

    QWidget* _panel;
    MissionDeleteChoiceButton* _localOnly;
    MissionDeleteChoiceButton* _localAndVehicle;
    QPushButton* _cancel;
    QPointer<QWidget> _focusBefore;
    std::optional<MissionDeleteChoice> _choice;
    std::function<void(MissionDeleteChoice)> _onChoice;
};

// Opens the delete dialog over the window of `context` and completes with the operator's
// answer; `cancelled` when it is closed without a choice, never anything else.
QCoro::Task<MissionDeleteChoice> showMissionDeleteDialog(QWidget* context);

}  // namespace kestrix
