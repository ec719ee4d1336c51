#pragma once

#include <QLayout>
#include <QList>

namespace kestrix {

// Lays its items out left to right and wraps to a new line when the width runs out; chips and
// picture strips use it.
class AiFlowLayout : public QLayout {
  public:
    explicit AiFlowLayout(QWidget* parent = nullptr, int spacing = 6);
    ~AiFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

  private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> _items;
    int _gap;
};

}  // namespace kestrix
