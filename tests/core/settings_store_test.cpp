/*
 * Tests storing of connection and video settings end to end, from the repository through its data
 * source to a preferences file in a temporary folder. Tests lay down raw file content, call the
 * repository's coroutines to completion, and check both the returned Result and the bytes on disk.
 * Two rules run through them: a value that cannot be understood gives an error and not a silent
 * default, with an unknown video source as the exception, and a failed read or save leaves the
 * file as it was.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sys/resource.h>

#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "core/connection_profile_model.h"
#include "core/preferences.h"
#include "core/settings_local_data_source.h"
#include "core/settings_repository_impl.h"

namespace kestrix {

// Readable failures: the profiles as their stored records.
void PrintTo(const ConnectionSettings& settings, std::ostream* out) {
    // GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
    // ConnectionSettings. ordered_json keeps the keys in the order they were added.
    auto array = nlohmann::ordered_json::array();
    for (const ConnectionProfile& profile : settings.profiles) {
        array.push_back(ConnectionProfileModel::fromEntity(profile).toJson());
    }
    *out << array.dump();
}

namespace {

// Each test gets a fresh folder and at most one repository over the file in it, so tests share no
// state.
class SettingsStoreTest : public ::testing::Test {
protected:
    QString path() const { return _dir.filePath("preferences.ini"); }

    // Lays down a preferences file as an older version or a hand edit left it.
    void writeFile(const QByteArray& content) {
        QFile file(path());
        // Opening with WriteOnly truncates, so repeated calls within a test replace the content
        // and do not append to it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray fileContent() const {
        QFile file(path());
        // A file that is absent or cannot be opened reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    SettingsRepositoryImpl& repository() {
        // Created on first use and then kept. Tests that call writeFile again afterwards thus
        // change the file behind a living repository and expect the next read to follow it.
        if (!_repository) {
            _repository = std::make_unique<SettingsRepositoryImpl>(std::make_shared<SettingsLocalDataSource>(path()));
        }
        return *_repository;
    }

    // waitFor runs the event loop until the coroutine finishes, so tests can be written as plain
    // sequential code.
    Result<ConnectionSettings> readConnections() { return QCoro::waitFor(repository().getConnectionSettings()); }
    Result<void> saveConnections(ConnectionSettings settings) {
        return QCoro::waitFor(repository().saveConnectionSettings(std::move(settings)));
    }
    Result<VideoSettings> readVideo() { return QCoro::waitFor(repository().getVideoSettings()); }
    Result<void> saveVideo(VideoSettings settings) {
        return QCoro::waitFor(repository().saveVideoSettings(std::move(settings)));
    }

    static ConnectionProfile profile(QString id, QString name, LinkKind kind, bool enabled, QString address, int port,
                                     int baudRate) {
        return ConnectionProfile{std::move(id), std::move(name), kind, enabled, std::move(address), port, baudRate};
    }

private:
    // Declared before the repository and so destroyed after it: the folder outlives its user.
    QTemporaryDir _dir;
    std::unique_ptr<SettingsRepositoryImpl> _repository;
};

// No file is written first, so the values come from built-in defaults: one enabled UDP profile on
// port 14550.
TEST_F(SettingsStoreTest, EmptyStoreGivesTheDefaultUdpProfileAndVideoOff) {
    const auto connections = readConnections();
    ASSERT_TRUE(connections.has_value()) << connections.error().message.toStdString();
    EXPECT_EQ(connections->profiles,
              QList<ConnectionProfile>{profile("default-udp", "UDP", LinkKind::udp, true, "", 14550, 0)});

    const auto video = readVideo();
    ASSERT_TRUE(video.has_value());
    EXPECT_EQ(*video, VideoSettings{});
    EXPECT_FALSE(video->enabled);
    EXPECT_EQ(video->udpUrl, "0.0.0.0:5600");
}

TEST_F(SettingsStoreTest, MigratesTheKeysOfOlderVersions) {
    struct Case {
        const char* file;
        QList<ConnectionProfile> expected;
    };
    // Absent keys take defaults: in the second case the serial baud rate becomes 0 and a UDP
    // profile on 14550 is added. A port or host alone is enough for a profile, so in the third
    // case TCP appears, but disabled. In the last case there is no TCP profile, yet the id is
    // legacy-udp and not default-udp, which shows that migration took place.
    const Case cases[] = {
        {"[General]\nconn_udp_port=14551\n",
         {profile("legacy-udp", "UDP", LinkKind::udp, true, "", 14551, 0)}},
        {"[General]\nconn_rs232_port=COM3\nconn_rs232_enabled=false\n",
         {profile("legacy-serial", "RS232", LinkKind::serial, false, "COM3", 0, 0),
          profile("legacy-udp", "UDP", LinkKind::udp, true, "", 14550, 0)}},
        {"[General]\nconn_rs232_enabled=true\nconn_rs232_port=/dev/ttyUSB0\nconn_rs232_baud_rate=57600\n"
         "conn_tcp_host=10.0.0.2\nconn_tcp_port=5761\nconn_udp_enabled=false\nconn_udp_host=0.0.0.0\n",
         {profile("legacy-serial", "RS232", LinkKind::serial, true, "/dev/ttyUSB0", 0, 57600),
          profile("legacy-tcp", "TCP", LinkKind::tcp, false, "10.0.0.2", 5761, 0),
          profile("legacy-udp", "UDP", LinkKind::udp, false, "0.0.0.0", 14550, 0)}},
        // Any legacy key counts as present, whatever it holds.
        {"[General]\nconn_tcp_enabled=false\n", {profile("legacy-udp", "UDP", LinkKind::udp, true, "", 14550, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(c.file);
        const auto connections = readConnections();
        ASSERT_TRUE(connections.has_value()) << connections.error().message.toStdString();
        EXPECT_EQ(connections->profiles, c.expected);
    }
}

TEST_F(SettingsStoreTest, MigratedTcpWithoutHostAsksForAnAddress) {
    writeFile("[General]\nconn_tcp_enabled=true\n");
    const auto connections = readConnections();
    ASSERT_TRUE(connections.has_value());
    ASSERT_EQ(connections->profiles.size(), 2);
    const ConnectionProfile& tcp = connections->profiles[0];
    // The enabled flag alone creates the profile, with port 5760 filled in; it stands before the
    // UDP one that migration adds.
    EXPECT_EQ(tcp, profile("legacy-tcp", "TCP", LinkKind::tcp, true, "", 5760, 0));
    // The missing host is reported as an issue of the profile, and the read itself succeeds.
    EXPECT_EQ(tcp.issues(), std::vector<ProfileIssue>{ProfileIssue::hostEmpty});
}

TEST_F(SettingsStoreTest, CorruptOrWrongTypedValuesFailTheReadWithoutFallingBack) {
    struct Case {
        const char* file;
        const char* detail;
    };
    // Doubled escapes serve two layers: \\\" in the source is \" in the file, which the INI reader
    // turns into a plain quote of the JSON. 99999999999 is an integer but exceeds a 32-bit int,
    // hence its own message.
    const Case cases[] = {
        {"[General]\nconn_profiles_v1=\"{\\\"id\\\":\\\"a\\\"}\"\n", "Connection profiles are not a list"},
        {"[General]\nconn_profiles_v1=[null]\n", "Connection profile is not an object"},
        {"[General]\nconn_profiles_v1=[{\n", "parse error"},
        {"[General]\nconn_profiles_v1=\"[{\\\"kind\\\":\\\"TCP\\\"}]\"\n", "Unknown link kind \"TCP\""},
        {"[General]\nconn_udp_port=abc\n", "Preference \"conn_udp_port\" is not an integer"},
        {"[General]\nconn_udp_port=14550.5\n", "Preference \"conn_udp_port\" is not an integer"},
        {"[General]\nconn_rs232_enabled=yes\n", "Preference \"conn_rs232_enabled\" is not a bool"},
        {"[General]\nconn_udp_port=99999999999\n", "Preference \"conn_udp_port\" is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(c.file);
        const auto connections = readConnections();
        ASSERT_FALSE(connections.has_value());
        EXPECT_EQ(connections.error().kind, FailureKind::UnknownNative);
        EXPECT_TRUE(connections.error().message.startsWith("讀取連線設定失敗：")) << connections.error().message.toStdString();
        // Matched as a part of the message, since a parser's own wording may surround the detail.
        EXPECT_TRUE(connections.error().message.contains(c.detail)) << connections.error().message.toStdString();
        // The read changed nothing on disk.
        EXPECT_EQ(fileContent(), QByteArray(c.file));
    }
}

TEST_F(SettingsStoreTest, AnEmptyListStaysEmpty) {
    // A stored empty list differs from an absent key: the default UDP profile must not be put
    // back.
    writeFile("[General]\nconn_profiles_v1=[]\n");
    const auto connections = readConnections();
    ASSERT_TRUE(connections.has_value());
    EXPECT_TRUE(connections->profiles.isEmpty());
}

TEST_F(SettingsStoreTest, SaveStoresTheRecordsAndDropsTheOldKeys) {
    writeFile("[General]\nconn_rs232_port=COM3\nconn_tcp_enabled=true\nconn_udp_port=14551\nvideo_enabled=true\n");
    // Blanks around the name and address and an empty serial address are deliberate: saving
    // neither trims nor rejects them.
    const ConnectionSettings saved{{profile("p1", " 機庫 ", LinkKind::tcp, true, "192.168.1.10 ", 5760, 0),
                                    profile("p2", "RS232", LinkKind::serial, false, "", 0, 115200)}};
    ASSERT_TRUE(saveConnections(saved).has_value());

    const QByteArray content = fileContent();
    // Prefixes cover each whole group, so conn_rs232 stands for the port, enabled and baud rate
    // keys alike.
    for (const char* key : {"conn_rs232", "conn_tcp", "conn_udp"}) {
        EXPECT_FALSE(content.contains(key)) << content.toStdString();
    }
    // Dropping the old connection keys must not touch unrelated settings in the same file.
    EXPECT_TRUE(content.contains("video_enabled=true\n")) << content.toStdString();

    const auto connections = readConnections();
    ASSERT_TRUE(connections.has_value());
    EXPECT_EQ(*connections, saved);

    // The stored text is the record format: keys in their order, names and addresses untrimmed.
    const QString text = *Preferences(path()).getString("conn_profiles_v1");
    EXPECT_EQ(text,
              R"([{"id":"p1","name":" 機庫 ","kind":"tcp","enabled":true,"address":"192.168.1.10 ","port":5760,"baudRate":0},)"
              R"({"id":"p2","name":"RS232","kind":"serial","enabled":false,"address":"","port":0,"baudRate":115200}])");
}

TEST_F(SettingsStoreTest, TheLaterOfTwoSavesWins) {
    const ConnectionSettings first{{ConnectionProfile::create("a", LinkKind::udp)}};
    const ConnectionSettings second{{ConnectionProfile::create("b", LinkKind::tcp)}};
    // Both saves are requested before either is waited for, so the order of the calls has to
    // decide the outcome even if the first is still pending.
    auto firstSave = repository().saveConnectionSettings(first);
    auto secondSave = repository().saveConnectionSettings(second);
    EXPECT_TRUE(QCoro::waitFor(std::move(firstSave)).has_value());
    EXPECT_TRUE(QCoro::waitFor(std::move(secondSave)).has_value());
    EXPECT_EQ(readConnections().value(), second);
}

TEST_F(SettingsStoreTest, VideoSettingsRoundTripTrimmedAndToleratesUnknownSources) {
    ASSERT_TRUE(saveVideo(VideoSettings{true, VideoSource::udpH264, "  0.0.0.0:5600 \t"}).has_value());
    // The file already holds the trimmed address, so trimming happens on saving and not just on
    // reading.
    EXPECT_TRUE(fileContent().contains("video_udp_url=0.0.0.0:5600\n")) << fileContent().toStdString();
    EXPECT_EQ(readVideo().value(), (VideoSettings{true, VideoSource::udpH264, "0.0.0.0:5600"}));

    writeFile("[General]\nvideo_source=rtsp\nvideo_udp_url=239.1.2.3:5600\n");
    // An unknown source falls back to udpH264 and the absent enabled key to false, while the
    // address is still used.
    EXPECT_EQ(readVideo().value(), (VideoSettings{false, VideoSource::udpH264, "239.1.2.3:5600"}));

    writeFile("[General]\nvideo_enabled=1\n");
    // The tolerance ends at the source: "1" is not accepted as a bool, and the whole read fails.
    const auto broken = readVideo();
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().message, "讀取即時影像設定失敗：Preference \"video_enabled\" is not a bool");
}

// Makes every file write of this process larger than a few bytes fail, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Must come before the limit is lowered. By default SIGXFSZ ends the process; once
        // ignored, a write past the limit returns an error that the code under test can handle.
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_old);
        rlimit limited = _old;
        // Lowers the soft limit and leaves the hard one, so an unprivileged process can raise it
        // again in the destructor.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        // Undone in reverse order, so the low limit is not in force under the default signal
        // action.
        setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _oldHandler);
    }

private:
    rlimit _old{};
    void (*_oldHandler)(int) = nullptr;
};

TEST_F(SettingsStoreTest, AFailedSaveReportsAFailureAndKeepsTheOldFile) {
    const ConnectionSettings old{{ConnectionProfile::create("old", LinkKind::udp)}};
    ASSERT_TRUE(saveConnections(old).has_value());
    // Both kinds of settings are saved first, so the old file has content of each that a failed
    // save could damage.
    ASSERT_TRUE(saveVideo(VideoSettings{}).has_value());
    const QByteArray before = fileContent();

    // The 400-character values make the file grow well past the 64 spare bytes allowed below, so
    // both saves must fail.
    ConnectionSettings changed{{ConnectionProfile::create("new", LinkKind::tcp, QString(400, u'x'))}};
    VideoSettings changedVideo{true, VideoSource::udpH264, QString(400, u'1')};
    Result<void> connectionSave;
    Result<void> videoSave;
    {
        // The limit covers the two saves and ends with the block, because it applies to the whole
        // process and the later save has to succeed.
        const FileSizeLimit limit(before.size() + 64);
        connectionSave = saveConnections(changed);
        videoSave = saveVideo(changedVideo);
    }
    ASSERT_FALSE(connectionSave.has_value());
    EXPECT_TRUE(connectionSave.error().message.startsWith("儲存連線設定失敗：Cannot write the preferences file"))
        << connectionSave.error().message.toStdString();
    ASSERT_FALSE(videoSave.has_value());
    EXPECT_TRUE(videoSave.error().message.startsWith("儲存即時影像設定失敗："));

    EXPECT_EQ(fileContent(), before);
    // What was reported as not saved does not come back later either.
    EXPECT_EQ(readConnections().value(), old);
    EXPECT_EQ(readVideo().value(), VideoSettings{});
    // A successful save rewrites the file. Had the rejected profile stayed in memory, it would
    // reach the disk with this write, which the next check rules out.
    ASSERT_TRUE(saveVideo(VideoSettings{}.copyWith(true)).has_value());
    EXPECT_EQ(readConnections().value(), old);
}

TEST_F(SettingsStoreTest, AStoreInAFolderThatCannotExistFailsToSave) {
    // Puts a plain file where the store below needs a folder, so the folder cannot be created.
    writeFile("not a folder");
    // Uses a repository of its own, since the fixture's one works on path() itself.
    auto repository = SettingsRepositoryImpl(std::make_shared<SettingsLocalDataSource>(path() + "/preferences.ini"));
    const auto saved = QCoro::waitFor(repository.saveConnectionSettings(ConnectionSettings{}));
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().message.startsWith("儲存連線設定失敗："));
    // The failed attempt must not remove or replace the file that stands in the way.
    EXPECT_EQ(fileContent(), "not a folder");
}

}  // namespace
}  // namespace kestrix
