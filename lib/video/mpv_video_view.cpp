/*
 * Shows mpv's frames in a QOpenGLWidget. initializeGL creates mpv's render context on the player's
 * handle; from then on mpv signals new frames through frameReady, which posts an update to the
 * widget's thread, and Qt answers with paintGL. releaseRenderContext ends this for good and has to
 * run before the handle is destroyed.
 */
#include "video/mpv_video_view.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include "core/shared_gl_contexts.h"
#include "video/mpv_library.h"

namespace kestrix {

namespace {

void* procAddress(void*, const char* name) {
    // mpv looks up its GL functions while the render context is created; Qt has made the widget's
    // context current before it calls initializeGL.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

// Called by mpv on its own thread when a new frame is ready.
void frameReady(void* view) {
    auto* widget = static_cast<MpvVideoView*>(view);
    // The widget is also the context object, so Qt discards a queued update once the widget is
    // destroyed.
    QMetaObject::invokeMethod(widget, [widget] { widget->update(); }, Qt::QueuedConnection);
}

}  // namespace

MpvVideoView::MpvVideoView(mpv_handle* handle, QWidget* parent) : QOpenGLWidget(parent), _handle(handle) {
    ensureSharedOpenGLContexts();
    setObjectName(QStringLiteral("live-video-view"));
}

MpvVideoView::~MpvVideoView() { releaseRenderContext(); }

void MpvVideoView::releaseRenderContext() {
    // Set before the early return: a view that was never shown must not create a render context
    // later, on a handle that is gone.
    _released = true;
    if (_render == nullptr) return;
    // mpv frees its GL objects in render_context_free and needs the context current for that.
    makeCurrent();
    mpv().render_context_set_update_callback(_render, nullptr, nullptr);
    mpv().render_context_free(_render);
    _render = nullptr;
    doneCurrent();
}

void MpvVideoView::initializeGL() {
    if (_released || _render != nullptr) return;
    mpv_opengl_init_params init{procAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv().render_context_create(&_render, _handle, params) < 0) {
        // paintGL takes a null context as "no picture" and clears to black.
        _render = nullptr;
        return;
    }
    mpv().render_context_set_update_callback(_render, frameReady, this);
}

void MpvVideoView::paintGL() {
    if (_render == nullptr) {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // QOpenGLWidget draws into its own framebuffer, and mpv wants its size in device pixels:
    // 640x360 at ratio 1.5 gives 960x540.
    mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()), static_cast<int>(width() * ratio),
                       static_cast<int>(height() * ratio), 0};
    // OpenGL puts the framebuffer's origin at the bottom left, so the picture has to be flipped.
    int flipY = 1;
    // Draw the newest frame now rather than waiting for its display time: the picture is live.
    int blockForTarget = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTarget},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv().render_context_render(_render, params);
}

}  // namespace kestrix
