#pragma once

namespace kestrix {

// OpenGL views (the live video) and the globe's web engine in one window need their contexts
// shared. Qt sets that up at start-up when asked before the application exists, at the price of
// an OpenGL context made before the first frame; the program asks for it here instead, before
// its first OpenGL view or web engine is made. Idempotent.
void ensureSharedOpenGLContexts();

}  // namespace kestrix
