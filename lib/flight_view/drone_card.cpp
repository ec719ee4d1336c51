/*
 * Paints one vehicle's card from its model and reports a tap with that model's system id.
 * heightForWidth() and draw() walk the same sections in the same order (title, freshness tag,
 * failsafe tags, rows), so a change of spacing has to be made in both. tagRects() gives both the
 * same wrapped tag positions. A new model or a change of the pressed state invalidates the cached
 * drawing before asking for a repaint.
 */
#include "flight_view/drone_card.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "core/hud_style.h"
#include "core/status_colors.h"

namespace kestrix {

using namespace status_colors;

namespace {

constexpr double kPad = 8;
constexpr double kTitleHeight = 20;
constexpr double kTagHeight = 18;
constexpr double kTagGap = 4;
constexpr double kRowHeight = 17;
constexpr double kSectionGap = 4;
constexpr double kTagIcon = 12;

QFont tagFont() {
    QFont font = hudLabelFont(11);
    font.setWeight(QFont::Bold);
    return font;
}

// Six units of padding on each side, plus the icon and a gap of 3 when there is one: a text 40
// wide needs 52 without an icon and 67 with it.
double tagWidth(const CardTag& tag) {
    const double icon = tag.icon == StatusIcon::none ? 0 : kTagIcon + 3;
    return 6 + icon + QFontMetricsF(tagFont()).horizontalAdvance(tag.text) + 6;
}

void paintTag(QPainter& painter, const QRectF& box, const CardTag& tag) {
    painter.setPen(QPen(withOpacity(tag.color, 0.8), 1));
    painter.setBrush(withOpacity(tag.color, 0.16));
    // The half-unit inset puts the centre of the 1-wide outline inside the box, so the stroke is
    // not cut at the edge.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    // Takes the two paddings off again to centre the content: in a box of natural width 67 the
    // content is 55, so it starts 6 from the left.
    const double contentWidth = tagWidth(tag) - 12;
    double x = box.left() + (box.width() - contentWidth) / 2;
    if (tag.icon != StatusIcon::none) {
        paintStatusIcon(painter, tag.icon, QRectF(x, box.center().y() - kTagIcon / 2, kTagIcon, kTagIcon),
                        tag.color);
        x += kTagIcon + 3;
    }
    painter.setFont(tagFont());
    painter.setPen(tag.color);
    painter.drawText(QRectF(x, box.top(), box.right() - x, box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tag.text);
}

}  // namespace

DroneCard::DroneCard(DroneCardModel model, std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), _model(std::move(model)), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("drone-card"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Lets a layout ask heightForWidth() for the fixed height, which depends on how the tags wrap.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DroneCard::setModel(DroneCardModel model) {
    if (model == _model) return;
    // Compares just what the height depends on. The tags are compared in full because their texts
    // decide the wrapping; a new reading in an existing row needs a repaint but no new layout.
    const bool relayout = model.rows.size() != _model.rows.size() ||
                          model.freshnessTag.has_value() != _model.freshnessTag.has_value() ||
                          model.failsafeTags != _model.failsafeTags;
    _model = std::move(model);
    if (relayout) updateGeometry();
    _drawing.invalidate();
    update();
}

std::vector<QRectF> DroneCard::tagRects(double width) const {
    std::vector<QRectF> rects;
    double x = 0;
    double y = 0;
    for (const CardTag& tag : _model.failsafeTags) {
        const double w = std::min(tagWidth(tag), width);
        // The first tag of a line stays where it is, so no empty line can arise. With width 172
        // and tags of 80, 80 and 60, the second starts at 84 and ends at 164; the third would end
        // at 228, so it moves to x 0, y 22.
        if (x > 0 && x + w > width) {
            x = 0;
            y += kTagHeight + kTagGap;
        }
        rects.emplace_back(x, y, w, kTagHeight);
        x += w + kTagGap;
    }
    return rects;
}

// Nine rows without tags give 8 + 20 + 4 + 153 + 8 = 193; a freshness tag adds 22. Failsafe tags
// add 4 plus the bottom of their last line, for example 44 for two lines.
int DroneCard::heightForWidth(int width) const {
    double h = kPad + kTitleHeight;
    if (_model.freshnessTag) h += kSectionGap + kTagHeight;
    const auto tags = tagRects(std::max(0.0, width - 2 * kPad));
    if (!tags.empty()) h += kSectionGap + tags.back().bottom();
    h += kSectionGap + kRowHeight * static_cast<double>(_model.rows.size()) + kPad;
    return static_cast<int>(std::ceil(h));
}

QSize DroneCard::sizeHint() const { return {188, heightForWidth(188)}; }

void DroneCard::paintEvent(QPaintEvent*) {
    _drawing.paint(*this, [this](QPainter& painter) { draw(painter); });
}

void DroneCard::draw(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so a border 3 wide is moved in by 1.5 to stay inside the
    // widget.
    const double inset = _model.borderWidth / 2;
    painter.setPen(QPen(_model.accent, _model.borderWidth));
    painter.setBrush(withOpacity(kPage, _pressed ? 0.95 : 0.82));
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 6, 6);

    const double inner = std::max(0.0, width() - 2 * kPad);
    double y = kPad;

    // Title: the vehicle's bar, its number and, when selected, the selection mark.
    painter.fillRect(QRectF(kPad, y + 3, 4, kTitleHeight - 6), _model.barColor);
    painter.setFont(hudValueFont(15));
    painter.setPen(_model.titleColor);
    painter.drawText(QRectF(kPad + 10, y, inner - 10, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     _model.title);
    if (_model.selected) {
        painter.setFont(hudLabelFont());
        painter.setPen(color(kPinkRed));
        painter.drawText(QRectF(kPad, y, inner, kTitleHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("選取中"));
    }
    y += kTitleHeight;

    if (_model.freshnessTag) {
        y += kSectionGap;
        paintTag(painter, QRectF(kPad, y, tagWidth(*_model.freshnessTag), kTagHeight), *_model.freshnessTag);
        y += kTagHeight;
    }
    const auto tags = tagRects(inner);
    if (!tags.empty()) {
        y += kSectionGap;
        for (std::size_t i = 0; i < tags.size(); ++i) {
            // There is one rectangle per tag in the same order, so one index serves both lists.
            paintTag(painter, tags[i].translated(kPad, y), _model.failsafeTags[i]);
        }
        y += tags.back().bottom();
    }

    y += kSectionGap;
    const QFont labelFont = hudLabelFont(11);
    const QFont valueFont = hudValueFont(13);
    const QFontMetricsF labelMetrics(labelFont);
    const QFontMetricsF valueMetrics(valueFont);
    for (const CardRow& row : _model.rows) {
        painter.setFont(labelFont);
        painter.setPen(hudLabelColor());
        painter.drawText(QRectF(kPad, y, inner, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.label);
        const double labelWidth = labelMetrics.horizontalAdvance(row.label) + 8;
        const double iconWidth = row.icon == StatusIcon::none ? 0 : 14 + 4;
        // The label and icon keep their space and the value gets the rest: with inner 172, a label
        // advance of 32 and an icon, 172 - 40 - 18 leaves 114. A longer value is elided; a
        // negative rest becomes 0.
        const double room = std::max(0.0, inner - labelWidth - iconWidth);
        const QString text = valueMetrics.elidedText(row.text, Qt::ElideRight, room);
        const double textWidth = valueMetrics.horizontalAdvance(text);
        painter.setFont(valueFont);
        painter.setPen(row.color);
        painter.drawText(QRectF(kPad + inner - textWidth, y, textWidth, kRowHeight),
                         Qt::AlignRight | Qt::AlignVCenter, text);
        if (row.icon != StatusIcon::none) {
            // Measured from the elided text, so the icon sits directly left of the visible value:
            // 14 for itself and a gap of 4.
            paintStatusIcon(painter, row.icon,
                            QRectF(kPad + inner - textWidth - 18, y + (kRowHeight - 14) / 2, 14, 14),
                            row.color);
        }
        y += kRowHeight;
    }
}

void DroneCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _pressed = true;
    _drawing.invalidate();
    update();
    // The accepted press makes this card receive the matching release, even when the pointer has
    // left it.
    event->accept();
}

void DroneCard::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressed) return;
    _pressed = false;
    _drawing.invalidate();
    update();
    // A release outside the card ends the pressed look without selecting, so a tap can be
    // abandoned by dragging away.
    if (rect().contains(event->position().toPoint()) && _onTap) {
        // The handler may replace the callback or cause this card to be deleted, so a local copy
        // is called and no member is used afterwards.
        auto onTap = _onTap;
        onTap(_model.systemId);
    }
}

}  // namespace kestrix
