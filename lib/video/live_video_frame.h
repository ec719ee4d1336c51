#pragma once

#include <QPointer>
#include <QWidget>

namespace kestrix {

// The fixed frame of the video area: black, a thin border, the child clipped inside. 355.56 × 200
// (16:9) unless its parent gives it another size.
class LiveVideoFrame : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kWidth = 200.0 * 16.0 / 9.0;
    static constexpr double kHeight = 200.0;

    explicit LiveVideoFrame(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return _child; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPointer<QWidget> _child;
};

}  // namespace kestrix
