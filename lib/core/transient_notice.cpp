/*
 * Floats a styled label over its parent, placing it anew for each text and hiding it again through
 * a one-shot timer.
 */
#include "core/transient_notice.h"

#include <QPointer>

namespace kestrix {

TransientNotice::TransientNotice(Clock& clock, QWidget* parent) : QLabel(parent), _clock(clock) {
    setObjectName(QStringLiteral("transient-notice"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("background:#323A48;color:white;border-radius:4px;padding:8px 16px;"));
    hide();
}

void TransientNotice::showText(const QString& text, Clock::Duration duration) {
    QWidget* host = parentWidget();
    if (!host || !host->isVisible()) return;
    setText(text);
    adjustSize();
    // Needs the size set just above. In an 800 by 600 parent, a 200 by 40 label goes to (300,
    // 496).
    move((host->width() - width()) / 2, host->height() - height() - 64);
    show();
    raise();
    // The guarded pointer turns null if the label is destroyed first, so a late timeout does
    // nothing.
    _timer = _clock.singleShot(duration, [self = QPointer<TransientNotice>(this)] {
        if (self) self->hide();
    });
}

QString TransientNotice::shownText() const { return isVisible() ? text() : QString(); }

}  // namespace kestrix
