/*
 * Paints a tuning chart from samples that are either handed over as a fixed list or read from a
 * live history. The setters store their input and ask for a repaint only when something changed.
 * Each paint has the layout place everything, then draws the grid with its labels, the axes, the
 * unit and finally the two lines through an off-screen image. The message box comes last, so it
 * lies on top and appears even when the widget is too small for a chart.
 */
#include "tuning/chart/tuning_chart.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <span>

#include "tuning/chart/tuning_chart_colors.h"
#include "tuning/chart/tuning_chart_layout.h"
#include "tuning/chart/tuning_line_raster.h"

namespace kestrix {

namespace {

// These offsets must fit the margins set in the layout: value labels end near x 40, left of the
// plot at 46, and the time labels and the "sec" line sit 10 and 24 below the plot, within its
// bottom margin of 34.
constexpr double kLabelRight = 40;
constexpr double kTimeLabelDrop = 10;
constexpr double kSecDrop = 24;
constexpr double kUnitX = 10;
constexpr double kMessageMargin = 60;
constexpr double kMessagePadX = 12;
constexpr double kMessagePadY = 8;
constexpr double kLineWidth = 1.5;

// Text centred on `point` both ways.
void drawCentred(QPainter& painter, QPointF point, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const double width = metrics.horizontalAdvance(text);
    // The box is one unit wider than the measured text on both sides, which leaves slack for
    // rounding.
    painter.drawText(
        QRectF(point.x() - width / 2 - 1, point.y() - metrics.height() / 2, width + 2, metrics.height()),
        Qt::AlignCenter, text);
}

void drawMessage(QPainter& painter, const QRectF& area, const QString& message) {
    const QFontMetricsF metrics(painter.font());
    // Margins and padding take 2 * 60 + 2 * 12 = 144, so a 400 wide area leaves 256 for text. At
    // 144 or less there is no room and nothing is drawn.
    const double maxText = area.width() - 2 * kMessageMargin - 2 * kMessagePadX;
    if (maxText <= 0) return;
    // The huge height leaves the text free to grow downwards, so only the width makes it wrap. The
    // box is then sized from the wrapped result.
    const QRectF textBounds =
        metrics.boundingRect(QRectF(0, 0, maxText, 1e6), Qt::AlignCenter | Qt::TextWordWrap, message);
    const QSizeF box(textBounds.width() + 2 * kMessagePadX, textBounds.height() + 2 * kMessagePadY);
    const QRectF boxRect(area.center().x() - box.width() / 2, area.center().y() - box.height() / 2,
                         box.width(), box.height());
    QColor background(0x33, 0x33, 0x33);
    background.setAlphaF(0.92F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(boxRect, 3, 3);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(0x9A, 0x9A, 0x9A));
    // Removing the padding gives back the measured text size, and the flags match those of the
    // measurement, so the lines break in the same places.
    painter.drawText(boxRect.adjusted(kMessagePadX, kMessagePadY, -kMessagePadX, -kMessagePadY),
                     Qt::AlignCenter | Qt::TextWordWrap, message);
}

}  // namespace

TuningChart::TuningChart(QWidget* parent) : QWidget(parent) {
    // Repaints touch only the chart itself.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// A chart that was showing a live history never takes the early return, even for equal samples,
// because the stored list may be an old cut.
void TuningChart::setData(QList<TuningSample> samples, double windowSeconds, QString unit) {
    // Shared lists compare by their data pointer first, so an unchanged snapshot is cheap.
    if (!_history && samples == _samples && windowSeconds == _windowSeconds && unit == _unit) return;
    _history.reset();
    // Cleared along with the history, since a pending cut would read a history that is gone.
    _uncut = false;
    _samples = std::move(samples);
    _windowSeconds = windowSeconds;
    _unit = std::move(unit);
    update();
}

void TuningChart::setSamples(TuningSamples history, double windowSeconds, QString unit) {
    if (_history && history == *_history && windowSeconds == _windowSeconds && unit == _unit) return;
    _history = std::move(history);
    // Marks the stored list as out of date; the cut is made when someone asks for it, and painting
    // does not need it.
    _uncut = true;
    _windowSeconds = windowSeconds;
    _unit = std::move(unit);
    update();
}

// Cuts the window at most once per new history and keeps it for later calls, which is why a const
// method changes these members. The reference points at the member, so its content changes with
// later data.
const QList<TuningSample>& TuningChart::samples() const {
    if (_uncut) {
        const double newest = _history->isEmpty() ? 0 : _history->last().time;
        _samples = _history->since(newest - _windowSeconds);
        _uncut = false;
    }
    return _samples;
}

void TuningChart::setMessage(std::optional<QString> message) {
    if (message == _message) return;
    _message = std::move(message);
    update();
}

void TuningChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    // A pixel size, so the labels keep their proportion to the fixed offsets above.
    font.setPixelSize(10);
    painter.setFont(font);

    // A live history is read in place; the layout finds its window by a binary search.
    const std::span<const TuningSample> all =
        _history ? std::span<const TuningSample>(_history->begin(), _history->end())
                 : std::span<const TuningSample>(_samples);
    // Fills the kept layout, whose lists are reused from paint to paint.
    layoutTuningChart(size(), all, _windowSeconds, _layout);
    const TuningChartLayout& layout = _layout;
    if (!layout.empty) {
        const QRectF plot = layout.plot;
        const QFontMetricsF metrics(font);
        for (const TuningChartTick& tick : layout.valueTicks) {
            painter.setPen(QPen(tuning_chart_colors::grid, 1));
            painter.drawLine(QPointF(plot.left(), tick.position), QPointF(plot.right(), tick.position));
            painter.setPen(tuning_chart_colors::text);
            const double width = metrics.horizontalAdvance(tick.label);
            painter.drawText(QRectF(kLabelRight - width - 1, tick.position - metrics.height() / 2, width + 2,
                                    metrics.height()),
                             Qt::AlignRight | Qt::AlignVCenter, tick.label);
        }
        for (const TuningChartTick& tick : layout.timeTicks) {
            painter.setPen(QPen(tuning_chart_colors::grid, 1));
            painter.drawLine(QPointF(tick.position, plot.top()), QPointF(tick.position, plot.bottom()));
            painter.setPen(tuning_chart_colors::text);
            drawCentred(painter, QPointF(tick.position, plot.bottom() + kTimeLabelDrop), tick.label);
        }
        painter.setPen(tuning_chart_colors::text);
        drawCentred(painter, QPointF(plot.center().x(), plot.bottom() + kSecDrop), QStringLiteral("sec"));
        painter.setPen(QPen(tuning_chart_colors::text, 1));
        painter.drawLine(plot.bottomLeft(), plot.topLeft());
        painter.drawLine(plot.bottomLeft(), plot.bottomRight());

        painter.save();
        // Moving the origin first makes the turn pivot on the label's own centre, and the text
        // then reads upwards. Without the restore, the image and message would be turned as well.
        painter.translate(kUnitX, plot.center().y());
        painter.rotate(-90);
        drawCentred(painter, QPointF(0, 0), _unit);
        painter.restore();

        // The lines are drawn into a picture of the plot area, which also clips them, and laid
        // over the grid in one go.
        // On a high-density screen it is drawn in device pixels.
        const qreal scale = painter.device()->devicePixelRatio();
        // Plot size in device pixels: 344 by 160 at a scale of 2 gives 688 by 320.
        const QSize inkSize(qRound(plot.width() * scale), qRound(plot.height() * scale));
        // A new image is allocated only when the size changes, so the old lines must be wiped
        // before each paint.
        if (_ink.size() != inkSize) _ink = QImage(inkSize, QImage::Format_ARGB32_Premultiplied);
        // Lets the image cover the plot at its logical size when it is drawn below.
        _ink.setDevicePixelRatio(scale);
        _ink.fill(Qt::transparent);
        // The setpoint goes first, so the response lies over it where they cross.
        for (auto [line, color] : {std::pair{&layout.setpointLine, tuning_chart_colors::setpoint},
                                   std::pair{&layout.responseLine, tuning_chart_colors::response}}) {
            _shifted.clear();
            // Moves points from widget coordinates to image pixels. With the plot at 46 and a
            // scale of 2, x 146 becomes (146 - 46) * 2 = 200. The line width is scaled alike.
            for (const QPointF& point : *line) _shifted.append((point - plot.topLeft()) * scale);
            strokeTuningLine(_ink, _shifted, color, kLineWidth * scale);
        }
        painter.drawImage(plot.topLeft(), _ink);
    }
    if (_message) drawMessage(painter, rect(), *_message);
}

}  // namespace kestrix
