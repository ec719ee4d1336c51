/*
 * Places items from left to right and starts a new line when the next one would pass the right
 * edge. arrange does the walk: with apply it sets each item's geometry, without it the same steps
 * just measure the height.
 */
#include "vehicle_setup/radio/wrap_layout.h"

#include <QWidget>
#include <algorithm>

namespace kestrix {

WrapLayout::WrapLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent), _hSpacing(horizontalSpacing), _vSpacing(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and the list holds plain pointers, so they are deleted here.
WrapLayout::~WrapLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* WrapLayout::takeAt(int index) {
    if (index < 0 || index >= _items.size()) return nullptr;
    return _items.takeAt(index);
}

QSize WrapLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
    return size;
}

QSize WrapLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : _items) {
        width += item->sizeHint().width() + (width > 0 ? _hSpacing : 0);
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

void WrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem* item : _items) {
        const QSize hint = item->sizeHint();
        // An item wider than the line is cut to the line's width, but not below its own minimum.
        const int w = std::min(hint.width(), std::max(rect.width(), item->minimumSize().width()));
        // The first item of a line never wraps, or it would leave an empty line above.
        // QRect::right() is x plus width minus one, hence the + 1.
        if (x > rect.x() && x + w > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + _vSpacing;
            lineHeight = 0;
        }
        const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : hint.height();
        if (apply) item->setGeometry(QRect(x, y, w, h));
        x += w + _hSpacing;
        lineHeight = std::max(lineHeight, h);
    }
    return y + lineHeight - rect.y();
}

}  // namespace kestrix
