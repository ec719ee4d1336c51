/*
 * Keeps an embedded player running on one stream, with a waiting text above its picture. Opening
 * sets the player's properties and then loads the URL; completion, errors, fatal log records and
 * failed opens all lead to one timer, which opens again. The video width the player reports
 * decides whether the text shows. A shared set of live panels lets disposePlayers release them
 * together, and once a panel's release has begun it neither opens nor schedules again.
 */
#include "video/live_video_panel.h"

#include <QLoggingCategory>
#include <QResizeEvent>
#include <exception>
#include <set>

#include <qcoro/qcorofuture.h>

#include "video/live_video_message.h"
#include "video/mpv_player.h"

namespace kestrix {

namespace {

Q_LOGGING_CATEGORY(lcLiveVideo, "video.panel")

// The panels whose players are alive.
std::set<LiveVideoPanel*>& livePanels() {
    static std::set<LiveVideoPanel*> panels;
    return panels;
}

}  // namespace

// "load-unsafe-playlists" stays off: the demuxer and the loopback URL are fixed, and a stream
// must never make the player open other addresses.
const std::array<std::pair<const char*, const char*>, 16> LiveVideoPanel::kPlayerProperties = {{
    {"cache", "no"},
    {"cache-on-disk", "no"},
    {"untimed", "yes"},
    {"audio", "no"},
    {"interpolation", "no"},
    {"video-latency-hacks", "yes"},
    {"stream-buffer-size", "4k"},
    {"demuxer-readahead-secs", "0"},
    {"vd-lavc-software-fallback", "120"},
    {"vd-lavc-o", "flags=+low_delay"},
    {"load-unsafe-playlists", "no"},
    {"demuxer", "lavf"},
    {"demuxer-lavf-format", "mpegts"},
    {"demuxer-lavf-probe-info", "nostreams"},
    {"demuxer-lavf-analyzeduration", "0.1"},
    {"demuxer-lavf-o", "fflags=+nobuffer,protocol_whitelist=[tcp]"},
}};

LiveVideoPanel::LiveVideoPanel(LiveVideoStream stream, VideoPlayerFactory makePlayer, Clock& clock, QWidget* parent)
    : QWidget(parent), _stream(std::move(stream)), _clock(clock) {
    setObjectName(QStringLiteral("live-video-panel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#live-video-panel { background: black; }"));
    if (!makePlayer) makePlayer = defaultVideoPlayerFactory();
    _player = makePlayer();
    if (_player) {
        _view = _player->view(this);
    } else {
        // No OpenGL here: a black placeholder in the player's place.
        _view = new QWidget(this);
        _view->setObjectName(QStringLiteral("live-video-placeholder"));
    }
    _view->setAttribute(Qt::WA_TransparentForMouseEvents);
    _waiting = new LiveVideoMessage(QString(), std::nullopt, this);
    _waiting->setMessage(QStringLiteral("等待影像…\nUDP %1").arg(_stream.udpPort));
    _waiting->setAttribute(Qt::WA_TransparentForMouseEvents);
    _waiting->raise();
    // Without a player the placeholder and the text stay as they are: the panel is not registered
    // and nothing is opened.
    if (!_player) return;

    livePanels().insert(this);
    connect(_player.get(), &VideoPlayer::videoWidthChanged, this, [this](int width) { setHasVideo(width > 0); });
    connect(_player.get(), &VideoPlayer::completed, this, [this] { scheduleReopen(); });
    connect(_player.get(), &VideoPlayer::errorOccurred, this, [this](const QString& text) {
        qCDebug(lcLiveVideo).noquote() << "live video: " + text;
        scheduleReopen();
    });
    connect(_player.get(), &VideoPlayer::logRecord, this, [this](const QString& level, const QString& text) {
        qCDebug(lcLiveVideo).noquote() << level << text;
        if (level == QStringLiteral("fatal")) scheduleReopen();
    });
    open();
}

LiveVideoPanel::~LiveVideoPanel() {
    _reopenTimer.cancel();
    if (_player) {
        // Disconnecting first keeps signals sent during disposal from reaching a panel that is
        // being destroyed.
        _player->disconnect(this);
        releasePlayer();
    }
}

void LiveVideoPanel::setStream(LiveVideoStream stream) {
    if (stream == _stream) return;
    _stream = std::move(stream);
    _waiting->setMessage(QStringLiteral("等待影像…\nUDP %1").arg(_stream.udpPort));
    open();
}

// Cancels a pending reopen first, so an open caused by setStream is not followed by a second one
// from the old timer.
QCoro::Task<void> LiveVideoPanel::open() {
    _reopenTimer.cancel();
    if (!_player || _released) co_return;
    setHasVideo(false);
    QPointer<LiveVideoPanel> self(this);
    // The coroutine's own reference keeps the player alive while it is suspended, even if the
    // panel is destroyed meanwhile.
    std::shared_ptr<VideoPlayer> player = _player;
    const QString url = _stream.url;
    try {
        for (const auto& [name, value] : kPlayerProperties) {
            QCoro::Task<void> setting =
                player->setPlayerProperty(QString::fromLatin1(name), QString::fromLatin1(value));
            co_await std::move(setting);
            // During each await the panel may be destroyed or its release may begin, so both are
            // checked before the next property is set.
            if (!self || self->_released) co_return;
        }
        QCoro::Task<void> opening = player->open(url);
        co_await std::move(opening);
    } catch (const std::exception& error) {
        if (self && !self->_released) {
            qCDebug(lcLiveVideo).noquote() << QStringLiteral("live video: open failed: ") + QString::fromUtf8(error.what());
            self->scheduleReopen();
        }
    }
}

void LiveVideoPanel::scheduleReopen() {
    // Signals that arrive while the timer runs are dropped: an error at 0 s and a completion at
    // 0.5 s give one reopen, at 2 s.
    if (!_player || _released || _reopenTimer.isActive()) return;
    _reopenTimer = _clock.singleShot(kReopenDelay, [this] { open(); });
}

QFuture<void> LiveVideoPanel::releasePlayer() {
    _reopenTimer.cancel();
    livePanels().erase(this);
    // The stored future doubles as the released flag and makes disposal start only once. The
    // destructor running after disposePlayers gets the same future back.
    if (!_released) _released = _player ? _player->dispose() : QtFuture::makeReadyFuture();
    return *_released;
}

QCoro::Task<void> LiveVideoPanel::disposePlayers() {
    // A copy, because releasePlayer erases from the live set and would invalidate the iterator of
    // a loop over it.
    const std::set<LiveVideoPanel*> panels = livePanels();
    std::vector<QFuture<void>> releases;
    // Every disposal is started before the first is awaited, so they can overlap. The panel
    // pointers are not used after a suspension, when a panel may already be gone.
    for (LiveVideoPanel* panel : panels) releases.push_back(panel->releasePlayer());
    for (QFuture<void>& release : releases) co_await release;
}

void LiveVideoPanel::setHasVideo(bool hasVideo) {
    if (hasVideo == _hasVideo) return;
    _hasVideo = hasVideo;
    _waiting->setVisible(!hasVideo);
}

void LiveVideoPanel::resizeEvent(QResizeEvent*) {
    _view->setGeometry(rect());
    _waiting->setGeometry(rect());
}

}  // namespace kestrix
