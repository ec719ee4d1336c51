/*
 * Arranges items in a single pass, place(), which serves both measuring and moving:
 * heightForWidth() runs it without touching the items, setGeometry() applies the result. Boxes are
 * collected per line and finished only when the line is complete, because centring needs the final
 * line height. The layout owns its items and deletes those it still holds when destroyed.
 */
#include "core/flow_layout.h"

#include <QWidget>
#include <algorithm>
#include <utility>

namespace kestrix {

FlowLayout::FlowLayout(QWidget* parent, int across, int down) : QLayout(parent), _across(across), _down(down) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    // The null for an index out of range also ends the destructor's loop.
    if (index < 0 || index >= _items.size()) return nullptr;
    return _items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
    QSize size;
    // The largest single item decides, since the others can wrap below it.
    for (const QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One line is what it would like; the height follows the width it gets.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        // The gap goes only between items: widths 50 and 30 with a gap of 10 give 90.
        width += (width ? _across : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

// Returns the height the items take at the rectangle's width.
int FlowLayout::place(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<std::pair<QLayoutItem*, QRect>> line;
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    int lines = 1;
    auto flush = [&] {
        for (auto& [item, box] : line) {
            if (_centred) box.moveTop(y + (lineHeight - box.height()) / 2);
            if (apply) item->setGeometry(box);
        }
        line.clear();
    };
    for (QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // Never narrower than the item allows, never wider than the line.
        const int width = std::min(hint.width(), std::max(area.width(), item->minimumSize().width()));
        // The first item of a line never wraps, so an item too wide for the area does not leave an
        // empty line above it. QRect::right() is one less than x plus width, hence the 1: in an
        // area from 0 with width 100, an item ending at 100 still fits.
        if (x > area.x() && x + width > area.right() + 1) {
            flush();
            x = area.x();
            y += lineHeight + _down;
            lineHeight = 0;
            ++lines;
        }
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
        line.append({item, QRect(x, y, width, height)});
        x += width + _across;
        lineHeight = std::max(lineHeight, height);
    }
    flush();
    // Measuring at some other width must not change what wrapped() reports.
    if (apply) _wrapped = lines > 1;
    const QMargins m = contentsMargins();
    // The difference already includes the top margin, as y started below it.
    return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace kestrix
