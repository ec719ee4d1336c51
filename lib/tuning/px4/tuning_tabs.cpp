/*
 * Shows one checkable button per controller and mirrors the controller held by the tuning cubit. A
 * click is only a request to the cubit; the marking moves when the new state comes back through
 * the stream and select().
 */
#include "tuning/px4/tuning_tabs.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "tuning/pid/pid_tuning_cubit.h"

namespace kestrix {

namespace {

struct Tab {
    TuningController controller;
    // Ends the object name, as in tuning-tab-rate.
    const char* key;
    const char* label;
};

constexpr Tab kTabs[] = {
    {TuningController::rate, "rate", "Rate Controller"},
    {TuningController::attitude, "attitude", "Attitude Controller"},
    {TuningController::velocity, "velocity", "Velocity Controller"},
    {TuningController::position, "position", "Position Controller"},
};

// One line, cut with an ellipsis where the tab is too narrow.
class TabButton final : public QPushButton {
  public:
    TabButton(const QString& label, QWidget* parent) : QPushButton(parent), _label(label) {
        // The shown text may be cut, so the full label is kept for accessibility.
        setAccessibleName(label);
        setText(label);
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        // Measured against the full label, so a widened tab gets its text back. The 12 px are the
        // style's 6 px padding on both sides: an 80 px tab leaves 68 for the text.
        setText(fontMetrics().elidedText(_label, Qt::ElideRight, std::max(0, width() - 12)));
    }

  private:
    QString _label;
};

}  // namespace

TuningTabs::TuningTabs(std::shared_ptr<PidTuningCubit> tuning, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    setFixedHeight(26);
    for (const Tab& tab : kTabs) {
        auto* button = new TabButton(QString::fromLatin1(tab.label), this);
        button->setObjectName(QStringLiteral("tuning-tab-") + QString::fromLatin1(tab.key));
        button->setCheckable(true);
        button->setFixedHeight(26);
        button->setMinimumWidth(0);
        // With the text's width ignored and equal stretch, the tabs share the row evenly, and
        // cutting a text cannot shift the layout.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        const TuningController controller = tab.controller;
        connect(button, &QPushButton::clicked, this, [this, tuning, controller] {
            // The holder says which tab is selected; the tap only asks.
            select(*_selected);
            tuning->selectController(controller);
        });
        row->addWidget(button, 1);
        _tabs.insert(controller, button);
    }
    select(tuning->state().controller);
    _changes = tuning->stream().listen([this](const PidTuningState& state) { select(state.controller); });
}

void TuningTabs::select(TuningController controller) {
    // Compared before _selected is overwritten; on the first call it is empty, so every tab gets
    // its style.
    const bool changed = _selected != controller;
    _selected = controller;
    for (auto it = _tabs.begin(); it != _tabs.end(); ++it) {
        const bool selected = it.key() == controller;
        // Done even without a change: a click has already toggled the button by the time its
        // handler runs.
        it.value()->setChecked(selected);
        if (!changed) continue;
        it.value()->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; "
                                                 "border-radius: 3px; padding: 0 6px; }")
                                      .arg(selected ? QStringLiteral("#1E9BE9") : QStringLiteral("#585858")));
    }
}

}  // namespace kestrix
