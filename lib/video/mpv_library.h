#pragma once

#include <mpv/client.h>
#include <mpv/render_gl.h>

namespace kestrix {

// The libmpv functions the player uses. libmpv is opened on first use rather than linked: it
// brings the whole media stack with it, and loading that at start-up delays the first frame.
struct MpvLibrary {
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminate_destroy;
    decltype(&::mpv_set_option_string) set_option_string;
    decltype(&::mpv_set_property_string) set_property_string;
    decltype(&::mpv_command) command;
    decltype(&::mpv_observe_property) observe_property;
    decltype(&::mpv_request_log_messages) request_log_messages;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
    decltype(&::mpv_wait_event) wait_event;
    decltype(&::mpv_error_string) error_string;
    decltype(&::mpv_render_context_create) render_context_create;
    decltype(&::mpv_render_context_free) render_context_free;
    decltype(&::mpv_render_context_render) render_context_render;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback;
};

// Loads libmpv on the first call (thread-safe) and keeps it for the rest of the run; throws
// std::runtime_error when it cannot be loaded or lacks a function.
const MpvLibrary& mpv();

}  // namespace kestrix
