#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

namespace kestrix {

// The product logo, `size` logical pixels high. With a tap action it is a button (pointer
// cursor, a rounded press highlight, 4 px around the image); without one, the bare image.
class AppLogo : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kAsset = ":/assets/images/norvale_logo.png";

    explicit AppLogo(int size, std::function<void()> onTap = {}, QWidget* parent = nullptr);

    // A caller may take the action away for a while (e.g. during a calibration) and give it back.
    void setOnTap(std::function<void()> onTap);
    bool isTappable() const { return static_cast<bool>(_onTap); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int margin() const { return isTappable() ? 4 : 0; }
    QSize imageSize() const;

    int _size;
    std::function<void()> _onTap;
    QPixmap _image;
    bool _pressed = false;
    bool _hovered = false;
};

}  // namespace kestrix
