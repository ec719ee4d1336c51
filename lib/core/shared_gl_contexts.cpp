#include "core/shared_gl_contexts.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QtGui/private/qopenglcontext_p.h>

namespace kestrix {

void ensureSharedOpenGLContexts() {
    // The context is what counts: views and the engine share with it once it is there. (The
    // attribute itself cannot be set once the application exists.)
    if (qt_gl_global_share_context() != nullptr) return;
    // As the application would have made it; kept until the process ends.
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        // No OpenGL here (an offscreen run): views show their placeholders instead.
        delete context;
        return;
    }
    qt_gl_set_global_share_context(context);
}

}  // namespace kestrix
