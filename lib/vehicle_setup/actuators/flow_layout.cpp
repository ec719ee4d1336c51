/*
 * Lays items out from left to right and starts a new line when the next one does not fit, like
 * words in a paragraph. place() does the walk for both jobs: heightForWidth() runs it to measure
 * and setGeometry() runs it to move the items, so both follow the same rules. The size hint
 * describes one unbroken line, the minimum size a single item.
 */
#include "vehicle_setup/actuators/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace kestrix {

FlowLayout::FlowLayout(QWidget* parent, int across, int down) : QLayout(parent), _across(across), _down(down) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt() returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= _items.size()) return nullptr;
    return _items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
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
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    int lines = 1;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        QSize size = item->sizeHint();
        if (item->hasHeightForWidth()) size.setHeight(item->heightForWidth(std::min(size.width(), area.width())));
        // right() is the last pixel inside, hence the + 1: in an area 100 wide from 0, an item of
        // 40 at x 60 still fits and one of 41 wraps. The first item on a line stays there even
        // when too wide, and is cut to the area's width below.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + _down;
            lineHeight = 0;
            ++lines;
        }
        const int width = std::min(size.width(), area.width());
        if (item->hasHeightForWidth()) size.setHeight(item->heightForWidth(width));
        if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(width, size.height())));
        x += width + _across;
        lineHeight = std::max(lineHeight, size.height());
    }
    // Set only when items really move, so measuring some other width leaves the flag alone.
    if (apply) _wrapped = lines > 1;
    const QMargins m = contentsMargins();
    return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace kestrix
