/*
 * Paints a notice band: a small glyph beside wrapping text, over a translucent tint of the glyph's
 * colour. The glyph is a private widget that draws itself from the colour and icon kind given at
 * construction. The frame keeps the text only so that it can be read back; there are no setters,
 * so a different notice needs a new widget.
 */
#include "vehicle_setup/radio/icon_notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace kestrix {

namespace {

class NoticeGlyph : public QWidget {
  public:
    NoticeGlyph(QColor color, NoticeIcon icon, QWidget* parent) : QWidget(parent), _color(color), _icon(icon) {
        setFixedSize(16, 16);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_icon == NoticeIcon::warning) {
            QPainterPath triangle;
            triangle.moveTo(8, 1.5);
            triangle.lineTo(15, 14.5);
            triangle.lineTo(1, 14.5);
            triangle.closeSubpath();
            p.fillPath(triangle, _color);
            // The round cap also shapes the single drawPoint below, which becomes the dot of the
            // exclamation mark.
            p.setPen(QPen(QColor(0x1E, 0x21, 0x24), 1.8, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 6), QPointF(8, 10));
            p.drawPoint(QPointF(8, 12.5));
            return;
        }
        // Radio waves crossed out: the signal is missing.
        p.setPen(QPen(_color, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: from 45 degrees over a span of 90, so both arcs
        // open upwards around the dot at (8, 12).
        for (double r : {3.0, 6.0}) p.drawArc(QRectF(8 - r, 12 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
        p.setBrush(_color);
        p.drawEllipse(QPointF(8, 12), 1.3, 1.3);
        p.drawLine(QPointF(2, 2), QPointF(14, 14));
    }

  private:
    QColor _color;
    NoticeIcon _icon;
};

}  // namespace

IconNotice::IconNotice(QColor color, NoticeIcon icon, const QString& text, QWidget* parent)
    : QFrame(parent), _text(text) {
    setObjectName("iconNotice");
    QColor back = color;
    back.setAlphaF(0.15);
    // HexArgb keeps the alpha in the colour name, without which the band would be opaque. The
    // selector has to match the object name set above.
    setStyleSheet(QStringLiteral("#iconNotice { background: %1; border-radius: 4px; }").arg(back.name(QColor::HexArgb)));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(8);
    layout->addWidget(new NoticeGlyph(color, icon, this), 0, Qt::AlignVCenter);
    auto* label = new QLabel(text, this);
    label->setObjectName("noticeText");
    label->setWordWrap(true);
    layout->addWidget(label, 1);
}

}  // namespace kestrix
