/*
 * Pairs a text about the previous value with a button that runs the owner's callback. The row
 * doesn't store the value, so the owner must see that the text set here and the value its callback
 * writes agree.
 */
#include "tuning/controls/tuning_undo_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kestrix {

TuningUndoRow::TuningUndoRow(const QString& buttonName, std::function<void()> undo, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _text = new QLabel(this);
    _text->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
    _undo = new QPushButton(QStringLiteral("回到上一個值"), this);
    _undo->setObjectName(buttonName);
    _undo->setFlat(true);
    _undo->setCursor(Qt::PointingHandCursor);
    // With the row as context, the connection ends when the row is destroyed.
    connect(_undo, &QPushButton::clicked, this, std::move(undo));
    row->addWidget(_text);
    row->addWidget(_undo);
    row->addStretch();
}

void TuningUndoRow::setPrevious(const TuningGain& gain, double previous) {
    _text->setText(QStringLiteral("上次寫入前為 ") + tuningGainText(gain, previous));
}

void TuningUndoRow::setUndoEnabled(bool enabled) { _undo->setEnabled(enabled); }

}  // namespace kestrix
