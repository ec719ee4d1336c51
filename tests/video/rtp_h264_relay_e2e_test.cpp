/*
 * Runs the relay against real sockets: RTP datagrams go in over UDP on the loopback interface, and
 * the MPEG-TS bytes that come out over TCP are gathered by a player socket and parsed with the
 * helpers in ts_reader.h. The relay does its work on another thread, while the sockets of the
 * tests live on the test's own thread and deliver their data only while an event loop runs. That
 * is why the waits go through waitUntil instead of a plain sleep. A start that fails leaves no TCP
 * port to connect to, so the tests check its result before they send anything.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <qcoro/qcorotask.h>

#include "rtp_test_packets.h"
#include "ts_reader.h"
#include "video/rtp_h264_relay.h"

namespace kestrix {
namespace {

using namespace testing;

// Port 0 lets the system choose an unused port. The probe is destroyed on return, which releases
// the port so that the relay can bind it.
quint16 freeUdpPort() {
    QUdpSocket probe;
    EXPECT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0));
    return probe.localPort();
}

// Runs the event loop until `done` holds or `ms` have passed.
template <typename F>
bool waitUntil(F done, int ms) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // A condition that already holds returns without entering the loop. A predicate that is always
    // false turns the call into a pause of `ms` that still handles socket events. The last call of
    // `done` also counts a change that came after the final poll.
    if (!done()) loop.exec();
    return done();
}

// A relay on a free UDP port and one player connected to it, collecting what it is sent.
struct RelayWithPlayer {
    // The order of these members matters: they are initialised as declared, and the initialiser of
    // tcpPort calls relay.start with udpPort, so both must come before it.
    RtpH264Relay relay;
    quint16 udpPort = freeUdpPort();
    std::expected<quint16, QString> tcpPort;
    QTcpSocket player;
    QByteArray capture;

    // waitFor blocks until the start coroutine has finished. On failure the constructor returns
    // early with the error kept in tcpPort and the player unconnected. ready() is then false, and
    // the test can print the error.
    explicit RelayWithPlayer(const QString& host) : tcpPort(QCoro::waitFor(relay.start(host, udpPort))) {
        if (!tcpPort) return;
        QObject::connect(&player, &QTcpSocket::readyRead, [this] { capture.append(player.readAll()); });
        player.connectToHost(QHostAddress::LocalHost, *tcpPort);
        player.waitForConnected(2000);
    }
    bool ready() const { return tcpPort && player.state() == QAbstractSocket::ConnectedState; }
};

// ffmpeg acts as the camera and ffprobe as an independent reader, so the output is checked by
// something other than the project's own parser. At 30 frames a second, 1.5 s gives 45 frames, and
// `-g 15` puts a key frame at least every 15 frames, so the player does not wait long for its
// first one.
TEST(RtpH264RelayE2eTest, FfmpegStreamBecomesAProgramThatFfprobeReads) {
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is needed (scripts/install-deps)";
    ASSERT_FALSE(ffprobe.isEmpty()) << "ffprobe is needed (scripts/install-deps)";

    RelayWithPlayer rig(QStringLiteral("0.0.0.0"));
    ASSERT_TRUE(rig.ready()) << (rig.tcpPort ? "" : rig.tcpPort.error().toStdString());
    RtpH264Relay& relay = rig.relay;
    const quint16 udpPort = rig.udpPort;
    const auto& tcpPort = rig.tcpPort;
    QByteArray& capture = rig.capture;

    // Nobody asked for a second player: it is turned away.
    QTcpSocket intruder;
    bool intruderClosed = false;
    QObject::connect(&intruder, &QTcpSocket::disconnected, [&] { intruderClosed = true; });
    intruder.connectToHost(QHostAddress::LocalHost, *tcpPort);
    // The rig's own player already holds the only place, so the relay must close this second
    // connection by itself.
    EXPECT_TRUE(waitUntil([&] { return intruderClosed; }, 2000));

    QProcess source;
    source.start(ffmpeg, {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                          "testsrc=size=320x240:rate=30", "-t", "1.5", "-c:v", "libx264", "-preset", "ultrafast",
                          "-tune", "zerolatency", "-g", "15", "-f", "rtp",
                          QStringLiteral("udp://127.0.0.1:%1").arg(udpPort)});
    ASSERT_TRUE(source.waitForStarted(5000));
    // The wait keeps the event loop turning while ffmpeg sends in real time (`-re`), so readyRead
    // goes on filling the capture.
    EXPECT_TRUE(waitUntil([&] { return source.state() == QProcess::NotRunning; }, 15000))
        << source.readAllStandardError().toStdString();
    // Frames leave one playout delay after they arrive.
    waitUntil([] { return false; }, 400);
    ASSERT_GT(capture.size(), 188 * 20);
    // A TS packet is 188 bytes, so a remainder would mean that a packet was cut or that stray
    // bytes got into the stream.
    ASSERT_EQ(capture.size() % 188, 0);

    const auto packets = tsPackets(capture);
    // Read the way tsPackets does it, the second byte 0x40 marks a payload start, the PID is 0,
    // and the fourth byte 0x10 means no adaptation field and a continuity counter of 0. The stream
    // therefore opens with the program table, before the PID 0x1000 and video packets.
    EXPECT_EQ(capture.left(8), QByteArray::fromHex("474000100000b00d"));
    EXPECT_EQ(packets.at(1).pid, 0x1000);
    EXPECT_EQ(packets.at(2).pid, 0x100);
    EXPECT_EQ(packets.at(2).adaptation.at(0), 0x50);  // random access and PCR
    const auto units = videoAccessUnits(capture);
    // About 45 frames were sent. The bound of 30 leaves room for a few that do not make it into
    // the capture.
    ASSERT_GE(units.size(), 30u);
    const auto firstTypes = nalTypes(units.front());
    ASSERT_GE(firstTypes.size(), 4u);
    // Only the first three types are fixed. An encoder may put other units, such as SEI, before
    // the slice, so type 5 is searched for in the whole access unit.
    EXPECT_EQ(std::vector<int>(firstTypes.begin(), firstTypes.begin() + 3), (std::vector<int>{9, 7, 8}));
    EXPECT_NE(std::find(firstTypes.begin(), firstTypes.end(), 5), firstTypes.end());

    QTemporaryDir dir;
    QFile file(dir.filePath("capture.ts"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(capture);
    // Closing flushes the buffered bytes to disk before ffprobe opens the file by name. The
    // directory is deleted when `dir` goes out of scope.
    file.close();
    QProcess probe;
    probe.start(ffprobe, {"-v", "error", "-show_entries", "program=program_id:stream=codec_name,id,width,height", "-of",
                          "json", file.fileName()});
    ASSERT_TRUE(probe.waitForFinished(15000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QJsonObject info = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonArray programs = info.value("programs").toArray();
    ASSERT_EQ(programs.size(), 1);
    EXPECT_EQ(programs.at(0).toObject().value("program_id").toInt(), 1);
    const QJsonArray streams = info.value("streams").toArray();
    ASSERT_FALSE(streams.isEmpty());
    EXPECT_EQ(streams.at(0).toObject().value("codec_name").toString(), "h264");
    // ffprobe reports the PID of a TS stream as its id, so this is the same 0x100 that the packet
    // check above expects.
    EXPECT_EQ(streams.at(0).toObject().value("id").toString(), "0x100");
    EXPECT_EQ(streams.at(0).toObject().value("width").toInt(), 320);

    QCoro::waitFor(relay.stop());
}

// The holder stays bound for the whole test, so the relay cannot get the port. start must then
// come back with a message, not with a TCP port that would never carry video.
TEST(RtpH264RelayE2eTest, BusyUdpPortIsReported) {
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    RtpH264Relay relay;
    const auto result = QCoro::waitFor(relay.start(QStringLiteral("0.0.0.0"), holder.localPort()));
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().isEmpty());
}

// Resident memory of this process in KiB.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // The line looks like "VmRSS:   12345 kB". Skipping the six characters of the label, trimming
    // and taking the first word leaves 12345. The result is 0 when the file cannot be opened or
    // has no such line.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

TEST(RtpH264RelayE2eTest, AHostileSenderCannotGrowMemoryAndTheNextKeyFramePlays) {
    RelayWithPlayer rig(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(rig.ready()) << (rig.tcpPort ? "" : rig.tcpPort.error().toStdString());
    const quint16 udpPort = rig.udpPort;
    QByteArray& capture = rig.capture;

    // 60 000 slices of one time stamp and never a marker: 84 MB for one access unit.
    QUdpSocket sender;
    // The 60 000 slices and the three units after them stay below 65 536, so the sequence number
    // does not wrap during the test.
    std::uint16_t sequence = 0;
    const long before = residentKiB();
    for (int i = 0; i < 60'000; ++i) {
        sender.writeDatagram(testing::rtpPacket(sequence++, 3000, testing::nal(1, 1400)), QHostAddress::LocalHost,
                             udpPort);
        if (i % 500 == 0) waitUntil([] { return false; }, 1);  // let the relay's thread keep up
    }
    waitUntil([] { return false; }, 200);
    // Keeping all of the 84 MB would go far beyond this limit of 48 MiB, which still leaves room
    // for the relay's buffers and the allocator.
    EXPECT_LT(residentKiB() - before, 48 * 1024);
    // Then a real key frame: it is what the player gets.
    for (const QByteArray& unit : {testing::nal(7, 6), testing::nal(8, 3), testing::nal(5, 200)})
        sender.writeDatagram(testing::rtpPacket(sequence++, 6000, unit, unit[0] == char(0x65)), QHostAddress::LocalHost,
                             udpPort);
    ASSERT_TRUE(waitUntil([&] { return !videoAccessUnits(capture).empty(); }, 3000));
    // The slices of the flood have type 1 and came before any key frame, so none of them may show
    // up in front of this unit.
    EXPECT_EQ(nalTypes(videoAccessUnits(capture).front()), (std::vector<int>{9, 7, 8, 5}));
    // The key frame has little more than 200 bytes and fills a few TS packets. A capture near 64
    // KiB would mean that part of the flood was passed on.
    EXPECT_LT(capture.size(), 64 * 1024);
    QCoro::waitFor(rig.relay.stop());
}

TEST(RtpH264RelayE2eTest, AfterThePlayerIsLostTheScreensOwnReopenIsLetIn) {
    RelayWithPlayer rig(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(rig.ready());
    rig.player.disconnectFromHost();
    // This state tells only that the player's side is closed. The relay learns of it later, on its
    // own thread, hence the extra pause below.
    ASSERT_TRUE(waitUntil([&] { return rig.player.state() == QAbstractSocket::UnconnectedState; }, 2000));
    waitUntil([] { return false; }, 500);  // the relay's thread sees the player go

    // The panel opens its player again on its own, without a player-wanted signal.
    QTcpSocket reopened;
    QByteArray capture;
    bool closed = false;
    QObject::connect(&reopened, &QTcpSocket::readyRead, [&] { capture.append(reopened.readAll()); });
    QObject::connect(&reopened, &QTcpSocket::disconnected, [&] { closed = true; });
    reopened.connectToHost(QHostAddress::LocalHost, *rig.tcpPort);
    ASSERT_TRUE(reopened.waitForConnected(2000));
    // Key frames every 100 ms: the relay takes the connection on its own thread, and frames
    // before that go nowhere.
    QUdpSocket sender;
    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    // Declared after the sender and the counters that its handler uses, so it is destroyed before
    // them and cannot fire into dead objects.
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        // RTP video runs on a 90 kHz clock, so 9000 ticks are 100 ms, the same as the timer's
        // interval. In the loop below, 0x65 is the header byte of nal(5, ...), so only the last
        // unit of each frame carries the marker.
        timestamp += 9000;
        for (const QByteArray& unit : {testing::nal(7, 6), testing::nal(8, 3), testing::nal(5, 200)})
            sender.writeDatagram(testing::rtpPacket(sequence++, timestamp, unit, unit[0] == char(0x65)),
                                 QHostAddress::LocalHost, rig.udpPort);
    });
    frames.start(100);
    // A closed connection ends the wait too. A refusal is then reported at once by the check below
    // instead of as a timeout after three seconds.
    ASSERT_TRUE(waitUntil([&] { return closed || !videoAccessUnits(capture).empty(); }, 3000));
    EXPECT_FALSE(closed) << "the reopened player was turned away";
    QCoro::waitFor(rig.relay.stop());
}

TEST(RtpH264RelayE2eTest, ALoopbackListenAddressKeepsThePortOffTheNetwork) {
    QHostAddress outside;
    // Keeps the last IPv4 address that is not loopback. Without one the difference between the two
    // listen addresses cannot be observed, and the test is skipped.
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) outside = address;
    if (outside.isNull()) GTEST_SKIP() << "no network interface besides loopback";
    const quint16 udpPort = freeUdpPort();
    // Both passes use the same port, so each must give it back: the second relay can bind only
    // once the first has stopped and `other` is closed.
    for (const bool loopbackOnly : {true, false}) {
        RtpH264Relay relay;
        const auto started =
            QCoro::waitFor(relay.start(loopbackOnly ? QStringLiteral("127.0.0.1") : QStringLiteral("0.0.0.0"), udpPort));
        ASSERT_TRUE(started.has_value()) << started.error().toStdString();
        // The same port on the outside interface is free only when the relay listens on loopback.
        QUdpSocket other;
        EXPECT_EQ(other.bind(outside, udpPort), loopbackOnly) << other.errorString().toStdString();
        other.close();
        QCoro::waitFor(relay.stop());
    }
}

}  // namespace
}  // namespace kestrix
