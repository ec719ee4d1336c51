/*
 * Turns a whole widget area into one radio option. A tap runs the action and leaves the mark
 * alone, so the owner has to call setSelected to show the result.
 */
#include "tuning/controls/tuning_radio_choice.h"

#include <QHBoxLayout>
#include <QMouseEvent>

#include "tuning/controls/tuning_controls.h"

namespace kestrix {

TuningRadioChoice::TuningRadioChoice(const QString& label, std::function<void()> action, QWidget* parent)
    : QWidget(parent), _label(label), _action(std::move(action)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    setCursor(Qt::PointingHandCursor);
    setSelected(false);
}

void TuningRadioChoice::setSelected(bool selected) {
    // The null check lets the constructor's call through, where selected already equals the
    // default false but no label exists yet.
    if (_radio && selected == _selected) return;
    _selected = selected;
    // A checked exclusive radio cannot be unchecked: the label is made anew.
    delete _radio;
    _radio = new TuningRadioLabel(_label, selected, this);
    layout()->addWidget(_radio);
}

// Accepting the press makes this widget receive the matching release, even when the pointer has
// moved off it.
void TuningRadioChoice::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TuningRadioChoice::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()) && _action)
        _action();
}

}  // namespace kestrix
