/*
 * Paints the box and caption shared by the instruments and lays out their readout lines. A changed
 * caption or readout goes through contentChanged, which drops the cached drawing and asks for a
 * repaint; paintEvent then gives the cache a callback to draw. That paints the box and the
 * caption, moves the origin below the caption and hands over to the subclass's paintContent. The
 * two readout painters work in the coordinates of that content rectangle.
 */
#include "flight_view/instrument_frame.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "core/hud_style.h"
#include "core/status_colors.h"

namespace kestrix {

using namespace status_colors;

namespace {

constexpr double kMarginX = 4;
constexpr double kMarginY = 2;
constexpr double kCaptionSize = 14;
constexpr double kCaptionGap = 2;

// Readouts sit on a line of exactly their font size.
double lineHeight(const ReadoutLine& line) { return line.size; }

}  // namespace

InstrumentFrame::InstrumentFrame(QString caption, QWidget* parent)
    : QWidget(parent), _caption(std::move(caption)) {
    // Clicks and moves pass through to whatever lies beneath the instrument.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString InstrumentFrame::readoutText() const {
    QStringList lines;
    for (const ReadoutLine& line : _readout) lines << line.text;
    return lines.join(u'\n');
}

void InstrumentFrame::setCaption(const QString& caption) {
    if (caption == _caption) return;
    _caption = caption;
    contentChanged();
}

void InstrumentFrame::setReadout(std::vector<ReadoutLine> lines) {
    if (lines == _readout) return;
    _readout = std::move(lines);
    contentChanged();
}

QFont InstrumentFrame::readoutFont(int size) { return hudValueFont(size); }

void InstrumentFrame::contentChanged() {
    // A repaint alone could show the cached drawing again, so whatever changes the picture has to
    // come through here.
    _drawing.invalidate();
    update();
}

void InstrumentFrame::paintEvent(QPaintEvent*) {
    _drawing.paint(*this, [this](QPainter& painter) { draw(painter); });
}

void InstrumentFrame::draw(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(kCyan, 0.55), 1));
    painter.setBrush(withOpacity(kPage, 0.82));
    // The inset of half a pixel puts the one-pixel border on pixel centres, so it stays sharp and
    // is not cut at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);

    const QRectF captionBox(kMarginX, kMarginY, std::max(0.0, width() - 2 * kMarginX), kCaptionSize);
    painter.save();
    painter.setClipRect(captionBox);
    painter.setFont(hudLabelFont(static_cast<int>(kCaptionSize), 0.4));
    painter.setPen(hudLabelColor());
    painter.drawText(captionBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _caption);
    painter.restore();

    // The content starts at 2 + 14 + 2 = 18, and a widget 100 high leaves it 100 - 18 - 2 = 80. A
    // widget too small gives a size of zero, not a negative one.
    const double top = kMarginY + kCaptionSize + kCaptionGap;
    const QSizeF content(std::max(0.0, width() - 2 * kMarginX), std::max(0.0, height() - top - kMarginY));
    painter.save();
    painter.translate(kMarginX, top);
    painter.setClipRect(QRectF(QPointF(0, 0), content));
    paintContent(painter, content);
    painter.restore();
}

void InstrumentFrame::paintReadoutBox(QPainter& painter, QSizeF content, double widthFactor,
                                      Qt::Alignment alignment, double lineGap) const {
    // This return also guards the size() - 1 below, which would wrap around for an empty readout.
    if (_readout.empty() || content.isEmpty()) return;
    double naturalWidth = 0;
    double naturalHeight = 0;
    for (const ReadoutLine& line : _readout) {
        naturalWidth =
            std::max(naturalWidth, QFontMetricsF(readoutFont(line.size)).horizontalAdvance(line.text));
        naturalHeight += lineHeight(line);
    }
    naturalHeight += lineGap * static_cast<double>(_readout.size() - 1);
    const double boxWidth = content.width() * widthFactor;
    double scale = 1.0;
    if (naturalWidth > boxWidth && naturalWidth > 0) scale = boxWidth / naturalWidth;
    // The height replaces the width's scale only when it asks for a smaller one, so both limits
    // hold. Text of 100 by 50 in a box 80 wide and 30 high first gets 0.8, is still 40 high, and
    // ends at 30 / 50 = 0.6.
    if (naturalHeight * scale > content.height() && naturalHeight > 0)
        scale = content.height() / naturalHeight;
    const double drawnWidth = naturalWidth * scale;
    const double drawnHeight = naturalHeight * scale;

    // The box lies in the content as the alignment says; the text lies in the box the same way.
    double boxLeft = 0;
    if (alignment & Qt::AlignHCenter) boxLeft = (content.width() - boxWidth) / 2;
    if (alignment & Qt::AlignRight) boxLeft = content.width() - boxWidth;
    // With content 100 wide, a box of 80 and text drawn 60 wide, centring gives boxLeft 10 and x =
    // 20, while right alignment gives boxLeft 20 and x = 40.
    double x = boxLeft;
    if (alignment & Qt::AlignHCenter) x = boxLeft + (boxWidth - drawnWidth) / 2;
    if (alignment & Qt::AlignRight) x = boxLeft + boxWidth - drawnWidth;
    double y = (content.height() - drawnHeight) / 2;
    if (alignment & Qt::AlignBottom) y = content.height() - drawnHeight;
    if (alignment & Qt::AlignTop) y = 0;

    painter.save();
    // Moved before scaling, because x and y are in unscaled content pixels.
    painter.translate(x, y);
    painter.scale(scale, scale);
    const Qt::Alignment lineAlignment = (alignment & Qt::AlignHCenter)
                                            ? Qt::AlignHCenter
                                            : ((alignment & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft);
    double lineTop = 0;
    for (const ReadoutLine& line : _readout) {
        painter.setFont(readoutFont(line.size));
        painter.setPen(line.color);
        // Widths here are natural ones, since the painter scales them; shorter lines align within
        // the widest. Clipping is off because a line box is only as high as its font size, which
        // glyphs may exceed.
        painter.drawText(QRectF(0, lineTop, naturalWidth, lineHeight(line)),
                         lineAlignment | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, line.text);
        lineTop += lineHeight(line) + lineGap;
    }
    painter.restore();
}

void InstrumentFrame::paintReadoutBottomCentre(QPainter& painter, QSizeF content) const {
    // Starts at the bottom edge and goes up by all line heights: lines of 16 and 12 in a height of
    // 60 begin at 32. Nothing is scaled, so a readout that is too tall begins above the content.
    double y = content.height();
    for (auto it = _readout.rbegin(); it != _readout.rend(); ++it) y -= lineHeight(*it);
    for (const ReadoutLine& line : _readout) {
        painter.setFont(readoutFont(line.size));
        painter.setPen(line.color);
        painter.drawText(QRectF(0, y, content.width(), lineHeight(line)),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                         line.text);
        y += lineHeight(line);
    }
}

}  // namespace kestrix
