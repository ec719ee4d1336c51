/*
 * Shows queued texts one after another in a rounded panel over the parent widget. A text added
 * while the timer runs waits in the queue; otherwise it goes up at once. Presenting a text starts
 * the timer whose expiry fetches the next one, so the queue drains by itself and the panel hides
 * once nothing waits.
 */
#include "flight_view/snack_bar_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "core/status_colors.h"

namespace kestrix {

using namespace status_colors;

SnackBarHost::SnackBarHost(Clock& clock, QWidget* parent)
    : QWidget(parent), _clock(clock), _text(new QLabel(this)) {
    setObjectName(QStringLiteral("snack-bar"));
    setFixedWidth(kWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    // Texts can carry a vehicle's or a peer's words: never read them as markup.
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    QFont font = _text->font();
    font.setPixelSize(15);
    _text->setFont(font);
    _text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    row->addWidget(_text);
    // Resizes of the parent reach eventFilter this way, so the parent must not be null.
    parent->installEventFilter(this);
    QWidget::hide();
}

void SnackBarHost::showMessage(const QString& text, Clock::Duration duration) {
    _queue.emplace_back(text, duration);
    if (!_timer.isActive()) showNext();
}

void SnackBarHost::replaceMessage(const QString& text, Clock::Duration duration) {
    // The queue stays as it is: the new text gets its full duration, then the first waiting one
    // follows.
    _timer.cancel();
    present(text, duration);
}

void SnackBarHost::hideCurrent() {
    _timer.cancel();
    showNext();
}

// The label keeps its last text after hiding, hence the check for visibility.
QString SnackBarHost::currentText() const { return isHidden() ? QString() : _text->text(); }

void SnackBarHost::showNext() {
    if (_queue.empty()) {
        QWidget::hide();
        return;
    }
    // Copied out, since pop_front destroys the entry.
    const auto [text, duration] = _queue.front();
    _queue.pop_front();
    present(text, duration);
}

void SnackBarHost::present(const QString& text, Clock::Duration duration) {
    _text->setText(text);
    // Must come before place(), which needs the final height.
    adjustSize();
    place();
    QWidget::show();
    raise();
    _timer = _clock.singleShot(duration, [this] { showNext(); });
}

void SnackBarHost::place() {
    if (!parentWidget()) return;
    const QSize area = parentWidget()->size();
    // In a 1280 x 720 parent a bar 50 high lands at x = 400, y = 558.
    move((area.width() - width()) / 2, area.height() - kBottomGap - height());
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void SnackBarHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(kCyan), 1));
    painter.setBrush(withOpacity(kPanel, 0.95));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

}  // namespace kestrix
