#pragma once

#include <QWidget>

namespace kestrix {

// The translucent dark panel with rounded corners that the on-map controls sit on.
class MapControlPanel : public QWidget {
    Q_OBJECT

  public:
    explicit MapControlPanel(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrix
