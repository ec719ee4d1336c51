/*
 * Wraps, measures and paints message text, and paints single lines with evenly spaced digits.
 * Measuring and painting share layOut and the same newline conversion, so a height from
 * wrappedTextHeight fits what paintWrappedText draws, provided font and width are the same.
 */
#include "telemetry/message_text_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace kestrix {

namespace {

// Lays the text out in lines of the given width; returns the height taken.
double layOut(QTextLayout& layout, double width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A zero or negative width is raised to 1.
        line.setLineWidth(std::max(width, 1.0));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// QTextLayout does not break at a newline character, only at the Unicode line separator.
QString withLineSeparators(QString text) { return text.replace(u'\n', QChar::LineSeparator); }

}  // namespace

int wrappedTextHeight(const QFont& font, const QString& text, int width) {
    QTextLayout layout(withLineSeparators(text), font);
    // Rounded up, so 33.2 becomes 34 and the last line is not clipped.
    return static_cast<int>(std::ceil(layOut(layout, width)));
}

void paintWrappedText(QPainter& painter, const QRectF& box, const QString& text) {
    QTextLayout layout(withLineSeparators(text), painter.font());
    layOut(layout, box.width());
    painter.save();
    // Intersecting keeps a clip that the caller has already set.
    painter.setClipRect(box, Qt::IntersectClip);
    layout.draw(&painter, box.topLeft());
    painter.restore();
}

void paintEqualWidthDigits(QPainter& painter, const QRectF& box, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    double digit = 0;
    for (char c = '0'; c <= '9'; ++c) digit = std::max(digit, metrics.horizontalAdvance(QChar(c)));
    // In a box 20 high, a font 16 high with an ascent of 12 has its baseline 2 + 12 = 14 below the
    // top.
    const double baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    double x = box.left();
    for (const QChar c : text) {
        if (x >= box.right()) break;
        if (c.isDigit()) {
            const double advance = metrics.horizontalAdvance(c);
            // Centres a narrow digit in its slot: 6 wide in a slot of 8 starts 1 further right.
            painter.drawText(QPointF(x + (digit - advance) / 2, baseline), QString(c));
            x += digit;
        } else {
            painter.drawText(QPointF(x, baseline), QString(c));
            x += metrics.horizontalAdvance(c);
        }
    }
}

}  // namespace kestrix
