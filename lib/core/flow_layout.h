#pragma once

#include <QLayout>
#include <QList>

namespace kestrix {

// Lays its items out left to right and wraps them onto the next line when the width runs out:
// `across` apart side by side, `down` apart when wrapped. Items sit at the top of their line,
// or centred on it (so a label sits level with its field) after setCentredLines(true).
class FlowLayout final : public QLayout {
  public:
    FlowLayout(QWidget* parent, int across, int down);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    void setCentredLines(bool centred) { _centred = centred; }
    // Whether the last layout put the items on more than one line.
    bool wrapped() const { return _wrapped; }

  private:
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _across;
    int _down;
    bool _centred = false;
    mutable bool _wrapped = false;
};

}  // namespace kestrix
