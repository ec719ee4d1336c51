#pragma once

#include <QOpenGLWidget>

struct mpv_handle;
struct mpv_render_context;

namespace kestrix {

// Draws an mpv player's picture, scaled to fit and centred on black.
class MpvVideoView final : public QOpenGLWidget {
    Q_OBJECT

  public:
    MpvVideoView(mpv_handle* handle, QWidget* parent = nullptr);
    ~MpvVideoView() override;

    // Frees the render context; the player must not be destroyed before. Safe to repeat.
    void releaseRenderContext();

  protected:
    void initializeGL() override;
    void paintGL() override;

  private:
    mpv_handle* _handle;
    mpv_render_context* _render = nullptr;
    bool _released = false;
};

}  // namespace kestrix
