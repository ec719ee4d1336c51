#pragma once

#include <QLayout>
#include <QList>

namespace kestrix {

// Lays its items out left to right and wraps to a new line where the width runs out.
class TuningFlowLayout final : public QLayout {
  public:
    TuningFlowLayout(int horizontalGap, int verticalGap, QWidget* parent = nullptr);
    ~TuningFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _horizontalGap;
    int _verticalGap;
};

}  // namespace kestrix
