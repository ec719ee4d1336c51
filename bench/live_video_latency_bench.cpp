// Glass-to-glass latency of live video on loopback: ffmpeg draws the wall clock into each frame
// as it makes it (a Gray-coded millisecond strip for this program, the time as text for people),
// encodes it with x264 and sends it as RTP to the relay; the player draws it into its OpenGL
// view, and each new picture is read back right after it is put on screen. The figure is the
// display time minus the time drawn into the picture: encoding, relay (with its 100 ms playout
// delay), decoding and drawing. Needs a display: run under xvfb-run.
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bin/live_video_latency_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "video/live_video_panel.h"
#include "video/mpv_video_view.h"
#include "video/rtp_h264_relay.h"

namespace kestrix {
namespace {

constexpr int kBits = 16;
constexpr int kBoxLeft = 4;
constexpr int kBoxStep = 24;
constexpr int kBoxSize = 16;

// The ffmpeg filters: a black strip with one white box per set bit of the Gray code of the wall
// clock's milliseconds modulo 2^16, then the time as text.
QString overlayFilters() {
    const QString ms = QStringLiteral("mod(floor(time(0)*1000)\\,65536)");
    QStringList filters{QStringLiteral("drawbox=x=0:y=0:w=400:h=24:color=black:t=fill")};
    for (int k = 0; k < kBits; ++k) {
        filters << QStringLiteral("drawbox=x=%1:y=4:w=%2:h=%2:color=white:t=fill:enable=mod(floor(%3/%4)+floor(%3/%5)\\,2)")
                       .arg(kBoxLeft + k * kBoxStep)
                       .arg(kBoxSize)
                       .arg(ms)
                       .arg(1 << k)
                       .arg(1 << (k + 1));
    }
    filters << QStringLiteral(
        "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf:fontsize=28:fontcolor=white:"
        "box=1:boxcolor=black:x=8:y=40:text='%{localtime\\:%T}.%{eif\\:mod(time(0)*1000\\,1000)\\:d\\:3}'");
    return filters.join(u',');
}

// The milliseconds drawn into the picture, modulo 2^16.
int readStamp(const QImage& picture) {
    int gray = 0;
    for (int k = 0; k < kBits; ++k) {
        const QPoint centre(kBoxLeft + k * kBoxStep + kBoxSize / 2, 4 + kBoxSize / 2);
        if (qGray(picture.pixel(centre)) > 128) gray |= 1 << k;
    }
    int value = gray;
    for (int shift = 1; shift < kBits; shift <<= 1) value ^= value >> shift;
    return value;
}

bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Out of line: GCC 12 misreads the inlined coroutine frames of QCoro::waitFor (a false
// free-nonheap-object warning).
[[gnu::noinline]] std::expected<quint16, QString> startRelay(RtpH264Relay& relay, quint16 udpPort) {
    return QCoro::waitFor(relay.start(QStringLiteral("0.0.0.0"), udpPort));
}

[[gnu::noinline]] void releaseAll(RtpH264Relay& relay) {
    QCoro::waitFor(LiveVideoPanel::disposePlayers());
    QCoro::waitFor(relay.stop());
}

void BM_LiveVideoGlassToGlass(benchmark::State& state) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        state.SkipWithError("ffmpeg is needed");
        return;
    }
    // The argument is the relay's playout delay in ms: 100 as the program runs, 0 to show what
    // the rest of the road costs.
    RtpH264Relay::Options options;
    options.playoutDelay = std::chrono::milliseconds(state.range(0));
    RtpH264Relay relay(options);
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    const quint16 udpPort = probe.localPort();
    probe.close();
    const auto tcpPort = startRelay(relay, udpPort);
    if (!tcpPort) {
        state.SkipWithError("relay did not start");
        return;
    }
    QWidget window;
    window.setFixedSize(640, 360);
    auto* panel =
        new LiveVideoPanel(LiveVideoStream{QStringLiteral("tcp://127.0.0.1:%1").arg(*tcpPort), udpPort}, {},
                           systemClock(), &window);
    panel->setGeometry(0, 0, 640, 360);
    window.show();
    auto* view = qobject_cast<MpvVideoView*>(panel->videoView());
    if (view == nullptr) {
        state.SkipWithError("no OpenGL view (no display?)");
        return;
    }

    std::vector<double> latencies;
    std::optional<int> lastStamp;
    QObject::connect(view, &QOpenGLWidget::frameSwapped, view, [&] {
        const qint64 shownAt = QDateTime::currentMSecsSinceEpoch();
        if (!panel->hasVideo()) return;
        const int stamp = readStamp(view->grabFramebuffer());
        if (stamp == lastStamp) return;  // the same picture drawn again
        lastStamp = stamp;
        const int latency = int((shownAt - stamp) & 0xFFFF);
        if (latency < 5000) latencies.push_back(latency);
    });

    QProcess source;
    source.start(ffmpeg, {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                          "testsrc2=size=640x360:rate=30", "-vf", overlayFilters(), "-t", "600", "-c:v", "libx264",
                          "-preset", "ultrafast", "-tune", "zerolatency", "-g", "30", "-bf", "0", "-f", "rtp",
                          QStringLiteral("udp://127.0.0.1:%1").arg(udpPort)});
    if (!source.waitForStarted(5000) || !waitUntil([&] { return panel->hasVideo(); }, 15000)) {
        state.SkipWithError("no video reached the panel");
        return;
    }
    // Let the stream settle past its first key frame.
    waitUntil([] { return false; }, 1000);
    latencies.clear();

    std::size_t next = 0;
    for (auto _ : state) {
        if (!waitUntil([&] { return latencies.size() > next; }, 5000)) {
            state.SkipWithError("the picture stopped");
            break;
        }
        state.SetIterationTime(latencies[next++] / 1000.0);
    }
    source.kill();
    source.waitForFinished(3000);
    releaseAll(relay);

    std::vector<double>& seen = latencies;
    seen.resize(std::min(next, seen.size()));
    if (seen.empty()) return;
    std::sort(seen.begin(), seen.end());
    state.counters["p50_ms"] = seen[seen.size() / 2];
    state.counters["p95_ms"] = seen[seen.size() * 95 / 100];
    state.counters["max_ms"] = seen.back();
}
BENCHMARK(BM_LiveVideoGlassToGlass)
    ->ArgName("playout_delay_ms")
    ->Arg(100)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace
}  // namespace kestrix

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fputs("live_video_latency_bench: needs a display (run under xvfb-run)\n", stderr);
        return 0;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // libmpv refuses to start under any other numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
