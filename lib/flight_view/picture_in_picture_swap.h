#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace kestrix {

// Holds the map or the live video. As the main view the child is fully interactive; in the
// corner it takes no pointer input and a tap anywhere on it swaps the two views.
class PictureInPictureSwap : public QWidget {
    Q_OBJECT

  public:
    PictureInPictureSwap(QWidget* child, QString tooltip, bool showsMap, std::function<void()> onSwap,
                         QWidget* parent = nullptr);

    bool isPip() const { return _isPip; }
    void setPip(bool isPip);
    QWidget* child() const { return _child; }
    // The tap target over the corner view ("pip-swap"); hidden while this is the main view.
    QWidget* swapTarget() const { return _target; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPointer<QWidget> _child;
    QWidget* _target;
    bool _isPip = false;
};

}  // namespace kestrix
