#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QScrollBar;

namespace kestrix {

// The head-up strip: a dark band 100 px high holding its items in one row, a thin divider
// before every shown item but the first. The row scrolls sideways when it is wider than the
// strip: by dragging, by the horizontal wheel, and by the vertical wheel too.
class HudBar : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 100;

    explicit HudBar(QWidget* parent = nullptr);

    // Appends an item; the strip takes it over. A hidden item takes no space and has no
    // divider, so callers show and hide items as their conditions change.
    void addItem(QWidget* item);
    // The thin line before every item but the first, with its margins.
    static constexpr int dividerWidth() { return 5; }
    // The room the row keeps free at each end.
    static constexpr int rowMargin() { return 8; }
    QList<QWidget*> items() const { return _items; }
    // The dividers now shown (for checks and tests).
    int shownDividerCount() const;

    QScrollBar* scrollBar() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void updateDividers();
    bool scrollByWheel(class QWheelEvent* event);

    QScrollArea* _scrollArea = nullptr;
    QWidget* _row = nullptr;
    QHBoxLayout* _rowLayout = nullptr;
    QWidget* _ticks = nullptr;
    QList<QWidget*> _items;
    QList<QWidget*> _dividers;
    // The band's drawing: a readout that changes repaints only its part of the band.
    QPixmap _band;
    bool _dragging = false;
    bool _pressed = false;
    double _pressX = 0;
    int _pressOffset = 0;
};

}  // namespace kestrix
