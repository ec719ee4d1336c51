#pragma once

#include <QDialog>
#include <QImage>
#include <QToolButton>
#include <functional>
#include <optional>

#include "ai/tuning/ai_icons.h"
#include "ai/tuning/ai_image.h"

class QGraphicsView;

namespace kestrix {

// An action of the dialog header: an icon button whose tooltip also names it when compact,
// else icon and label. The colour is used only while the action is enabled in the compact form.
class AiHeaderAction : public QToolButton {
    Q_OBJECT
  public:
    using Action = std::function<void()>;
    explicit AiHeaderAction(QWidget* parent = nullptr);

    // An empty action disables the button.
    void configure(bool compact, AiIcon icon, const QString& label, const QString& tooltip, Action action,
                   std::optional<QColor> color = std::nullopt);
    // The colour the icon and label are drawn in now.
    QColor shownColor() const { return _shown; }

  private:
    Action _action;
    QColor _shown;
};

// "1568×1176，約 2459 tokens" under the picture's name.
QString aiThumbnailTooltip(const AiImage& image);

// A prepared picture in a square, cropped to fill it, with rounded corners; decoded at twice
// the shown size on a worker, once per picture for all thumbnails of it, so a rebuilt strip
// shows its pictures at once. A click shows the whole picture.
class AiThumbnail : public QWidget {
    Q_OBJECT
  public:
    AiThumbnail(AiImage image, int size, QWidget* parent = nullptr);

    const AiImage& image() const { return _image; }
    // The picture as decoded for the square, null until decoded or when it cannot be.
    const QImage& decoded() const { return _decoded; }
    void showDecoded(const QImage& image);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void decode();

    AiImage _image;
    int _size;
    QImage _decoded;
};

// The whole picture fitted to the dialog; the wheel zooms, dragging pans.
class AiPictureViewer : public QDialog {
    Q_OBJECT
  public:
    explicit AiPictureViewer(const AiImage& image, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fit();
    QGraphicsView* _view;
    bool _zoomed = false;
    friend class AiPictureView;
};

}  // namespace kestrix
