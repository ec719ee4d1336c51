/*
 * Switches between two child widgets: a locked one with a note and a slider, and an unlocked one
 * with a text and an end button. Both controls just run the owner's callbacks; the visible half
 * changes when the owner calls setView, which also replaces a used slider.
 */
#include "tuning/controls/tuning_unlock_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/slide_to_confirm.h"

namespace kestrix {

TuningUnlockPanel::TuningUnlockPanel(std::function<void()> unlock, std::function<void()> lock, QWidget* parent)
    : QWidget(parent), _unlock(std::move(unlock)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    _locked = new QWidget(this);
    auto* locked = new QVBoxLayout(_locked);
    locked->setContentsMargins(0, 0, 0, 0);
    auto* note = new QLabel(
        QStringLiteral("增益目前唯讀。滑動開啟調參模式後，每點一格就會立即寫入飛控，載具解鎖（飛行中）時也一樣；離開這一頁會自動結束。"),
        _locked);
    note->setWordWrap(true);
    QFont small = note->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    note->setFont(small);
    note->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
    locked->addWidget(note);
    column->addWidget(_locked);
    // Needs the locked widget's layout, and must run before setView below, which dereferences
    // _slide.
    newSlide();

    _unlocked = new QWidget(this);
    _unlocked->setObjectName(QStringLiteral("unlocked"));
    _unlocked->setStyleSheet(QStringLiteral("#unlocked { background: rgba(255, 179, 0, 38); border-radius: 6px; }"));
    auto* row = new QHBoxLayout(_unlocked);
    row->setContentsMargins(10, 6, 6, 6);
    _unlockedText = new QLabel(_unlocked);
    _unlockedText->setWordWrap(true);
    _unlockedText->setStyleSheet(QStringLiteral("color: #FFB300; background: transparent;"));
    auto* end = new QPushButton(QStringLiteral("結束"), _unlocked);
    end->setObjectName(QStringLiteral("tuning-lock"));
    end->setFlat(true);
    end->setCursor(Qt::PointingHandCursor);
    // The lock callback can move into this one connection, whereas _unlock stays a member because
    // each new slider calls it.
    connect(end, &QPushButton::clicked, this, [lock = std::move(lock)] { lock(); });
    row->addWidget(_unlockedText, 1);
    row->addWidget(end);
    column->addWidget(_unlocked);

    setView(false, false);
}

void TuningUnlockPanel::newSlide() {
    // A confirmed slide stays confirmed; each locked spell gets a fresh one.
    // Later: this may run inside the old slide's own confirmation.
    if (_slide) {
        // deleteLater acts only once control is back in the event loop, so the old slider is
        // hidden now to keep it from showing beside the new one.
        _slide->hide();
        _slide->deleteLater();
    }
    _slide = new SlideToConfirm(
        QStringLiteral("滑動以開啟調參模式"), [this] { _unlock(); }, QColor::fromRgba(0xFFE53935), 36, _locked);
    _slide->setObjectName(QStringLiteral("tuning-unlock"));
    _locked->layout()->addWidget(_slide);
}

void TuningUnlockPanel::setView(bool unlocked, bool paused) {
    // Covers both ways a slider gets used up: the mode was on and has ended, or the slide was
    // confirmed but the owner still reports locked. In other locked updates the slider is kept, so
    // a refresh doesn't interrupt a drag.
    if (!unlocked && (_wasUnlocked || _slide->isConfirmed())) newSlide();
    _wasUnlocked = unlocked;
    _locked->setVisible(!unlocked);
    _unlocked->setVisible(unlocked);
    _unlockedText->setText(paused ? QStringLiteral("調參模式已開啟（參數寫入或校正中，暫停）")
                                  : QStringLiteral("調參模式已開啟：點選數值立即寫入飛控"));
}

}  // namespace kestrix
