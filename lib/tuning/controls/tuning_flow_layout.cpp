/*
 * A wrapping row layout in which place() does all the line breaking. It runs in two modes:
 * heightForWidth() only measures, while setGeometry() also moves the items, so the height promised
 * and the positions given follow the same rules. Items that report themselves empty, such as
 * hidden widgets, take no space and no gap.
 */
#include "tuning/controls/tuning_flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace kestrix {

TuningFlowLayout::TuningFlowLayout(int horizontalGap, int verticalGap, QWidget* parent)
    : QLayout(parent), _horizontalGap(horizontalGap), _verticalGap(verticalGap) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and takes them until takeAt() returns null. Deleting a widget's item
// leaves the widget itself to its parent.
TuningFlowLayout::~TuningFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void TuningFlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* TuningFlowLayout::itemAt(int index) const { return index >= 0 && index < _items.size() ? _items[index] : nullptr; }

QLayoutItem* TuningFlowLayout::takeAt(int index) {
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

// A height of 0 will do, as place() reads only the position and width.
int TuningFlowLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize TuningFlowLayout::sizeHint() const {
    // One line is what it would like; the height follows the width it gets.
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        if (width > 0) width += _horizontalGap;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

QSize TuningFlowLayout::minimumSize() const {
    QSize size;
    // Any item may end up alone on a line, so the largest single minimum is enough.
    for (QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
    return size;
}

void TuningFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int TuningFlowLayout::place(const QRect& rect, bool apply) const {
    // Items of one line are centred on it, so a label sits level with its field.
    QList<std::pair<QLayoutItem*, QSize>> line;
    int lineWidth = 0;
    int lineHeight = 0;
    int y = rect.y();
    // Items wait in line until it is complete, because centring needs the height of the tallest
    // one.
    auto flush = [&] {
        if (line.isEmpty()) return;
        int x = rect.x();
        for (const auto& [item, hint] : line) {
            if (apply) {
                // An item wider than the layout is cut to the available width.
                item->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2),
                                        QSize(std::min(hint.width(), rect.width()), hint.height())));
            }
            x += hint.width() + _horizontalGap;
        }
        y += lineHeight + _verticalGap;
        line.clear();
        lineWidth = 0;
        lineHeight = 0;
    };
    for (QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // With a width of 100 and a gap of 6, hints of 40 and 40 take 86; a third of 30 would need
        // 122 and wraps. The first item of a line is accepted whatever its width.
        if (!line.isEmpty() && lineWidth + _horizontalGap + hint.width() > rect.width()) flush();
        lineWidth += (line.isEmpty() ? 0 : _horizontalGap) + hint.width();
        lineHeight = std::max(lineHeight, hint.height());
        line.append({item, hint});
    }
    flush();
    // Each flush adds a gap after its line, so the last one is taken off: two lines of 20 with a
    // gap of 4 give 44. Without any items the result would be negative, hence the floor of 0.
    return std::max(0, y - _verticalGap - rect.y());
}

}  // namespace kestrix
