/*
 * Shows a message on a strip tinted amber, beside a mark that paints itself. The label is the only
 * holder of the text: reading and changing the message both go through it, so there is no second
 * copy to keep in step.
 */
#include "flight_view/failure_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "core/app_theme.h"
#include "core/status_colors.h"
#include "core/status_icon.h"

namespace kestrix {

using namespace status_colors;

namespace {

class ErrorMark : public QWidget {
  public:
    explicit ErrorMark(QWidget* parent) : QWidget(parent) { setFixedSize(20, 20); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintStatusIcon(painter, StatusIcon::errorOutline, QRectF(rect()), color(kAmber));
    }
};

}  // namespace

FailureBanner::FailureBanner(QString message, QWidget* parent) : QWidget(parent), _text(new QLabel(message)) {
    setObjectName(QStringLiteral("failure-banner"));
    // Clicks and taps pass through to what lies underneath, so the banner never blocks a control
    // it covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    // Aligned to the top, the mark stays beside the first line when a long message wraps.
    row->addWidget(new ErrorMark(this), 0, Qt::AlignTop);
    // Messages come from vehicles and peers: never read them as markup.
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    QFont small = _text->font();
    small.setPixelSize(12);
    _text->setFont(small);
    _text->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::kOnSurface).name()));
    row->addWidget(_text, 1);
}

QString FailureBanner::message() const { return _text->text(); }

void FailureBanner::setMessage(const QString& message) {
    if (message != _text->text()) _text->setText(message);
}

void FailureBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The order matters: the page colour goes down first, the 16 % amber tints it, and the 3 px
    // bar at the left edge is painted over both.
    painter.fillRect(rect(), color(kPage));
    painter.fillRect(rect(), withOpacity(kAmber, 0.16));
    painter.fillRect(QRect(0, 0, 3, height()), color(kAmber));
}

}  // namespace kestrix
