/*
 * Places items in rows at their preferred sizes and wraps when the next one does not fit.
 * arrange() does the walk both for measuring a height and for moving the items, so the two results
 * agree. The layout owns its items until takeAt() hands one out.
 */
#include "ai/tuning/ai_flow_layout.h"

#include <QWidget>

namespace kestrix {

AiFlowLayout::AiFlowLayout(QWidget* parent, int spacing) : QLayout(parent), _gap(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

AiFlowLayout::~AiFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void AiFlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* AiFlowLayout::takeAt(int index) {
    // The null past the end is also what stops the destructor's loop.
    if (index < 0 || index >= _items.size()) return nullptr;
    return _items.takeAt(index);
}

QSize AiFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize AiFlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width() + (width > 0 ? _gap : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void AiFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AiFlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // The first item of a row never wraps, so one wider than the area still gets placed.
        // right() is x + width - 1, hence the + 1: in width 100 with gap 6, two items of 47 end
        // exactly at 100 and share the row.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + _gap;
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + _gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace kestrix
