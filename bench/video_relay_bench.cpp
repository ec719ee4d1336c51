// Latency a frame gains through the live-video relay: from the moment its last RTP packet is
// sent on UDP to the moment its last transport stream byte arrives at the player, with the
// pacer's playout delay set to 0 and frames that are never early, so only the relay's own work
// (socket hops, thread, reorder, depacketise, mux) is measured. A frame lost on the way is
// counted ("lost") and sent again after a key frame; it never ends a repetition early.
#include <QByteArray>
#include <QCoreApplication>
#include <QTcpSocket>
#include <QUdpSocket>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "qt_benchmark_main.h"
#include "video/mpeg_ts_h264_muxer.h"
#include "video/rtp_h264_relay.h"

namespace kestrix {
namespace {

QByteArray rtp(std::uint16_t sequence, std::uint32_t timestamp, const QByteArray& payload, bool marker) {
    QByteArray out(12, 0);
    out[0] = char(0x80);
    out[1] = static_cast<char>((marker ? 0x80 : 0) | 96);
    out[2] = static_cast<char>(sequence >> 8);
    out[3] = static_cast<char>(sequence);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>(timestamp >> (24 - 8 * i));
    out[8] = 0x12;
    out[9] = 0x34;
    out[10] = 0x56;
    out[11] = 0x78;
    return out + payload;
}

// One NAL unit as FU-A fragments of at most 1200 bytes.
std::vector<QByteArray> fragments(const QByteArray& unit) {
    std::vector<QByteArray> out;
    for (qsizetype at = 1; at < unit.size(); at += 1200) {
        QByteArray f;
        f.append(static_cast<char>((unit[0] & 0xE0) | 28));
        f.append(static_cast<char>((at == 1 ? 0x80 : 0) | (at + 1200 >= unit.size() ? 0x40 : 0) | (unit[0] & 0x1F)));
        f.append(unit.mid(at, 1200));
        out.push_back(f);
    }
    return out;
}

// Reads what the relay sends the player: counts bytes towards one frame, and drains stragglers
// after a frame was lost so the next count starts clean.
class Player {
  public:
    explicit Player(quint16 port) : _port(port) {}

    // (Re)connects when the relay has refused or dropped the connection.
    void ensureConnected() {
        if (_socket.state() == QAbstractSocket::ConnectedState) return;
        _socket.abort();
        _socket.connectToHost(QHostAddress::LocalHost, _port);
        _socket.waitForConnected(500);
    }
    bool receive(qint64 bytes, int waitMs) {
        qint64 got = 0;
        while (got < bytes && _socket.waitForReadyRead(waitMs)) got += _socket.readAll().size();
        return got >= bytes;
    }
    void drain() {
        while (_socket.waitForReadyRead(50)) _socket.readAll();
    }

  private:
    quint16 _port;
    QTcpSocket _socket;
};

void BM_RelayFrameLatency(benchmark::State& state) {
    const int frameBytes = static_cast<int>(state.range(0));
    RtpH264Relay relay(RtpH264Relay::Options{.playoutDelay = std::chrono::microseconds(0)});
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    const quint16 udpPort = probe.localPort();
    probe.close();
    const auto tcpPort = QCoro::waitFor(relay.start(QStringLiteral("0.0.0.0"), udpPort));
    if (!tcpPort) {
        state.SkipWithError(tcpPort.error().toStdString().c_str());
        return;
    }
    Player player(*tcpPort);
    QUdpSocket sender;

    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    auto sendFrame = [&](const std::vector<QByteArray>& units) {
        ++timestamp;  // a tick per frame: always behind real time, so never held by the pacer
        std::vector<QByteArray> packets;
        for (const QByteArray& unit : units) {
            if (unit.size() <= 1200) {
                packets.push_back(unit);
            } else {
                for (QByteArray& f : fragments(unit)) packets.push_back(std::move(f));
            }
        }
        for (std::size_t i = 0; i < packets.size(); ++i) {
            sender.writeDatagram(rtp(sequence++, timestamp, packets[i], i + 1 == packets.size()), QHostAddress::LocalHost,
                                 udpPort);
        }
    };

    const QByteArray sps = QByteArray::fromHex("6742c01ed900a047");
    const QByteArray pps = QByteArray::fromHex("68ce3c80");
    QByteArray idr(frameBytes, 0x11);
    idr[0] = 0x65;
    MpegTsH264Muxer sizing;
    const qint64 keyOut =
        sizing.accessUnit({QByteArray(4, 0) + sps, QByteArray(4, 0) + pps, QByteArray(4, 0) + idr}, 0, true).size();
    // The relay takes a player only once frames arrive and ask for one, and after a loss it waits
    // for the next key frame: send key frames until one comes through.
    auto startStream = [&] {
        for (int attempt = 0; attempt < 100; ++attempt) {
            player.ensureConnected();
            sendFrame({sps, pps, idr});
            if (player.receive(keyOut, 100)) return true;
        }
        return false;
    };
    if (!startStream()) {
        state.SkipWithError("no key frame came through");
        return;
    }

    QByteArray slice(frameBytes, 0x22);
    slice[0] = 0x41;
    const qint64 frameOut = sizing.accessUnit({QByteArray(4, 0) + slice}, 0, false).size();
    std::int64_t lost = 0;
    bool flowing = true;
    for (auto _ : state) {
        // A frame lost on the loopback (a full socket buffer under load) is not the relay's
        // latency: it is counted, the stream restarted, and the frame sent again.
        while (flowing) {
            sendFrame({slice});
            const auto sent = std::chrono::steady_clock::now();
            if (player.receive(frameOut, 1000)) {
                state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
                break;
            }
            ++lost;
            player.drain();
            flowing = startStream();
        }
        if (!flowing) {
            state.SkipWithError("the relay stopped passing frames");
            break;
        }
    }
    state.counters["lost"] = static_cast<double>(lost);
    state.SetLabel("frame " + std::to_string(frameBytes) + " bytes");
    QCoro::waitFor(relay.stop());
}
BENCHMARK(BM_RelayFrameLatency)->Arg(5000)->Arg(60000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrix

int main(int argc, char** argv) { return kestrix::runQtBenchmarks(argc, argv); }
