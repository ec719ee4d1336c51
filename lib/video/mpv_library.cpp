/*
 * Opens libmpv at run time and fills a table of function pointers from it. Callers go through one
 * accessor, whose static table is built on first use and then shared. The library handle is not
 * closed after a successful load, because the pointers lead into the loaded code.
 */
#include "video/mpv_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace kestrix {

namespace {

// The soname of the libmpv the program is built against.
constexpr const char* kLibrary = "libmpv.so.2";

// The pointer type comes from the table's field, which is declared from the libmpv header, so the
// cast always matches that declaration. A missing symbol throws, so a finished table holds no null
// pointer.
template <typename F>
void resolve(void* handle, F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (function == nullptr) throw std::runtime_error(std::string(kLibrary) + " has no " + name);
}

MpvLibrary load() {
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of playback; RTLD_LOCAL
    // keeps libmpv's symbols out of the lookup for libraries loaded later.
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears its message when read, so it is called once and kept; it may also return
        // null.
        const char* error = dlerror();
        throw std::runtime_error(std::string("cannot load ") + kLibrary + ": " + (error ? error : "unknown error"));
    }
    MpvLibrary library{};
    resolve(handle, library.create, "mpv_create");
    resolve(handle, library.initialize, "mpv_initialize");
    resolve(handle, library.terminate_destroy, "mpv_terminate_destroy");
    resolve(handle, library.set_option_string, "mpv_set_option_string");
    resolve(handle, library.set_property_string, "mpv_set_property_string");
    resolve(handle, library.command, "mpv_command");
    resolve(handle, library.observe_property, "mpv_observe_property");
    resolve(handle, library.request_log_messages, "mpv_request_log_messages");
    resolve(handle, library.set_wakeup_callback, "mpv_set_wakeup_callback");
    resolve(handle, library.wait_event, "mpv_wait_event");
    resolve(handle, library.error_string, "mpv_error_string");
    resolve(handle, library.render_context_create, "mpv_render_context_create");
    resolve(handle, library.render_context_free, "mpv_render_context_free");
    resolve(handle, library.render_context_render, "mpv_render_context_render");
    resolve(handle, library.render_context_set_update_callback, "mpv_render_context_set_update_callback");
    return library;
}

}  // namespace

const MpvLibrary& mpv() {
    // A failed load throws out of the initialisation, so the next call tries again.
    static const MpvLibrary library = load();
    return library;
}

}  // namespace kestrix
