/*
 * Runs one libmpv instance behind the VideoPlayer interface and turns its events into Qt signals.
 * mpv's wake-up callback may run on any thread, so it merely posts readEvents, which drains the
 * event queue on the object's own thread. The handle is shared with the view, whose render context
 * is built on it, so dispose frees that context before mpv is ended. From then on _handle is null
 * and _disposed is set, which setPlayerProperty and open test first.
 */
#include "video/mpv_player.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

#include "video/mpv_library.h"

#include "video/mpv_video_view.h"

namespace kestrix {

namespace {

Q_LOGGING_CATEGORY(lcMpv, "video.player")

void check(int status, const char* what) {
    // mpv reports errors as negative codes; zero and above mean success.
    if (status < 0) {
        throw std::runtime_error(std::string(what) + ": " + mpv().error_string(status));
    }
}

// Called by mpv on any thread when events wait.
void wakeUp(void* player) {
    auto* self = static_cast<MpvPlayer*>(player);
    // The name lookup works because readEvents is Q_INVOKABLE. The call is queued because mpv
    // forbids calling its API from inside this callback.
    QMetaObject::invokeMethod(self, "readEvents", Qt::QueuedConnection);
}

}  // namespace

MpvPlayer::MpvPlayer(const QString& title, qint64 demuxerBufferBytes) {
    _handle = mpv().create();
    if (_handle == nullptr) throw std::runtime_error("mpv_create failed");
    const QByteArray titleText = title.toUtf8();
    const QByteArray buffer = QByteArray::number(demuxerBufferBytes);
    // The table holds raw pointers, so the title and buffer texts need named arrays that outlive
    // the loop. "vo" must be libmpv for the render API to supply the picture, and "idle" keeps the
    // core alive without a file, so open can be called later or again.
    const std::pair<const char*, const char*> options[] = {
        {"vo", "libmpv"},          {"hwdec", "no"},           {"title", titleText.constData()},
        {"demuxer-max-bytes", buffer.constData()},            {"terminal", "no"},
        {"idle", "yes"},           {"keep-open", "no"},       {"osd-level", "0"},
        // Low filter quality: the picture is a live view, not a film.
        {"scale", "bilinear"},     {"dscale", "bilinear"},    {"cscale", "bilinear"},
    };
    for (const auto& [name, value] : options) {
        // A refused option is logged and skipped; the player still starts with mpv's default for
        // it.
        if (mpv().set_option_string(_handle, name, value) < 0) {
            qCWarning(lcMpv) << "mpv option refused:" << name << value;
        }
    }
    const int status = mpv().initialize(_handle);
    if (status < 0) {
        // A constructor that throws gets no destructor call, so the handle has to be freed here
        // before check throws.
        mpv().terminate_destroy(_handle);
        _handle = nullptr;
        check(status, "mpv_initialize");
    }
    mpv().request_log_messages(_handle, "warn");
    mpv().observe_property(_handle, 0, "width", MPV_FORMAT_INT64);
    mpv().set_wakeup_callback(_handle, wakeUp, this);
}

// Does not wait for the returned future: mpv may still be shutting down after this object is gone,
// which works because the task captures the bare handle and not the player.
MpvPlayer::~MpvPlayer() { dispose(); }

QCoro::Task<void> MpvPlayer::setPlayerProperty(QString name, QString value) {
    if (_disposed) throw std::runtime_error("player released");
    check(mpv().set_property_string(_handle, name.toUtf8().constData(), value.toUtf8().constData()),
          name.toUtf8().constData());
    // Makes the function a coroutine, so the exceptions above reach whoever awaits the task
    // instead of being thrown at the call.
    co_return;
}

QCoro::Task<void> MpvPlayer::open(QString url) {
    if (_disposed) throw std::runtime_error("player released");
    const QByteArray target = url.toUtf8();
    const char* command[] = {"loadfile", target.constData(), "replace", nullptr};
    // Success means that mpv took the command. A stream that fails to open is reported later,
    // through the end-of-file event in readEvents.
    check(mpv().command(_handle, command), "loadfile");
    check(mpv().set_property_string(_handle, "pause", "no"), "pause");
    co_return;
}

QWidget* MpvPlayer::view(QWidget* parent) {
    // The QPointer turns null when a parent deletes the view, and the next call then builds a new
    // one. While a view exists, the parent argument is ignored.
    if (!_view) _view = new MpvVideoView(_handle, parent);
    return _view;
}

QFuture<void> MpvPlayer::dispose() {
    // Repeated calls share the first call's future, so mpv is ended once.
    if (_disposed) return *_disposed;
    if (_view) _view->releaseRenderContext();
    // A readEvents call that is already queued finds the null handle and does nothing.
    mpv_handle* handle = std::exchange(_handle, nullptr);
    if (handle == nullptr) {
        _disposed = QtFuture::makeReadyFuture();
        return *_disposed;
    }
    mpv().set_wakeup_callback(handle, nullptr, nullptr);
    // Ending the player's threads can take a while: not on the event loop.
    _disposed = QtConcurrent::run([handle] { mpv().terminate_destroy(handle); });
    return *_disposed;
}

void MpvPlayer::readEvents() {
    // The handle is tested on every round because a slot connected to one of these signals may
    // call dispose.
    while (_handle != nullptr) {
        // A zero timeout returns at once. One wake-up can stand for several events, so the loop
        // reads until MPV_EVENT_NONE; the event's memory is valid only until the next wait_event.
        mpv_event* event = mpv().wait_event(_handle, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        switch (event->event_id) {
            case MPV_EVENT_PROPERTY_CHANGE: {
                auto* property = static_cast<mpv_event_property*>(event->data);
                if (qstrcmp(property->name, "width") == 0) {
                    // With no video the property has no value and its format is not INT64, so the
                    // width is reported as 0.
                    const qint64 width =
                        property->format == MPV_FORMAT_INT64 ? *static_cast<qint64*>(property->data) : 0;
                    emit videoWidthChanged(static_cast<int>(width));
                }
                break;
            }
            case MPV_EVENT_END_FILE: {
                auto* end = static_cast<mpv_event_end_file*>(event->data);
                // Other reasons, such as a file replaced by a new loadfile, emit nothing.
                if (end->reason == MPV_END_FILE_REASON_EOF) {
                    emit completed();
                } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
                    emit errorOccurred(QString::fromUtf8(mpv().error_string(end->error)));
                }
                break;
            }
            case MPV_EVENT_LOG_MESSAGE: {
                auto* message = static_cast<mpv_event_log_message*>(event->data);
                emit logRecord(QString::fromUtf8(message->level),
                               QString::fromUtf8(message->prefix) + QStringLiteral(": ") +
                                   QString::fromUtf8(message->text).trimmed());
                break;
            }
            default:
                break;
        }
    }
}

bool videoViewsAvailable() {
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

VideoPlayerFactory defaultVideoPlayerFactory() {
    return []() -> std::shared_ptr<VideoPlayer> {
        // Tested when a player is made, not when the factory is, so the application object need
        // not exist earlier.
        if (!videoViewsAvailable()) return nullptr;
        try {
            // Caps the demuxer buffer at 2 MiB (2 * 1024 * 1024). A constructor failure becomes a
            // null player below, so callers must handle null in both cases.
            return std::make_shared<MpvPlayer>(QStringLiteral("KESTRIX live video"), 2097152);
        } catch (const std::exception& error) {
            qCWarning(lcMpv) << "live video: no player:" << error.what();
            return nullptr;
        }
    };
}

}  // namespace kestrix
