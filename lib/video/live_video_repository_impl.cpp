/*
 * Turns video settings into a running relay and the stream description a player needs. Settings
 * with issues are refused before the relay is touched, and a relay error becomes a failure that
 * names the UDP port. Both coroutines hold their own reference to the relay, so it outlives a
 * suspension even if the repository does not.
 */
#include "video/live_video_repository_impl.h"

#include "video/rtp_h264_relay.h"

namespace kestrix {

LiveVideoRepositoryImpl::LiveVideoRepositoryImpl(std::shared_ptr<RtpH264Relay> relay) : _relay(std::move(relay)) {}

QCoro::Task<Result<LiveVideoStream>> LiveVideoRepositoryImpl::prepare(VideoSettings settings) {
    if (!settings.issues().empty()) {
        co_return fail(Failure::invalidInput(QStringLiteral("影像 UDP 位址無效：") + settings.udpUrl));
    }
    const QString address = settings.udpUrl.trimmed();
    const qsizetype colon = address.lastIndexOf(u':');
    const QString host = address.left(colon);
    const int port = address.mid(colon + 1).trimmed().toInt();
    std::shared_ptr<RtpH264Relay> relay = _relay;
    QCoro::Task<std::expected<quint16, QString>> starting = relay->start(host, static_cast<quint16>(port));
    const std::expected<quint16, QString> started = co_await std::move(starting);
    if (!started) {
        co_return fail(Failure::videoStream(QStringLiteral("無法接收 UDP %1 影像：").arg(port) + started.error()));
    }
    // Two different ports: the one the relay returned goes into the loopback URL, the configured
    // UDP port is only carried along for display.
    co_return LiveVideoStream{QStringLiteral("tcp://127.0.0.1:%1").arg(*started), port};
}

QCoro::Task<void> LiveVideoRepositoryImpl::release() {
    std::shared_ptr<RtpH264Relay> relay = _relay;
    QCoro::Task<void> stopping = relay->stop();
    co_await std::move(stopping);
}

Result<Stream<std::monostate>> LiveVideoRepositoryImpl::watchReopenRequests() { return _relay->playerWanted(); }

}  // namespace kestrix
