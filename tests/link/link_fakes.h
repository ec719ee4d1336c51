/*
 * Scripts the link layer for tests and wires the scripted parts under the real repositories and
 * use cases. A test sets public fields to choose delays, refusals, settings or ports, calls a use
 * case, then reads what was recorded. A connect request runs from the use case through the
 * repository into the source here, and status reports travel back over its broadcast stream. The
 * journals are plain pointers to a vector the test owns; pointing the source and the settings at
 * the same vector gives one order of events across both.
 */
#pragma once

#include <QStringList>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/clock.h"
#include "core/kestrix_exception.h"
#include "core/settings_repository.h"
#include "link/link_repository_impl.h"
#include "link/link_use_cases.h"
#include "link/serial_device_check.h"
#include "link/serial_port_repository.h"
#include "native/mavlink_data_source.h"

namespace kestrix::test {

// The link part of the main data source, over a fake clock. Opening takes `connectTime`;
// `refuse` may throw for a connection; `onOpened` lets a test play the vehicle on a new link.
// Every open and close is logged in order. The other operations are not used here.
class FakeLinkDataSource final : public MavlinkDataSource {
  public:
    explicit FakeLinkDataSource(Clock& clock) : _clock(clock) {}

    // Delivery is synchronous: a listener has already run when `report` returns, so a test can
    // check the result on the next line.
    StreamController<LinkStatus> statuses{StreamOptions{.broadcast = true, .sync = true}};
    std::exception_ptr statusStreamError;
    // Runs after `connectTime` has passed and before an id is taken. A throw leaves the connection
    // in `tried` but not in `opened`, and the next link still gets the id this one would have had.
    std::function<void(const LinkConnection&)> refuse;
    // Runs before `connect` returns, so a report sent straight from here arrives while the caller
    // does not yet know the id.
    std::function<void(int linkId, const LinkConnection&)> onOpened;
    std::exception_ptr disconnectError;
    Clock::Duration connectTime{0};
    // `connect` only counts up, so a reopened endpoint gets a new id and a late report for the old
    // link cannot be taken for the new one.
    int nextId = 1;

    std::vector<LinkConnection> opened;  // every connect that gave a link
    std::vector<LinkConnection> tried;   // every connect
    std::vector<int> closed;
    std::map<int, LinkConnection> open;
    std::vector<QString>* journal = nullptr;

    void report(int link, bool connected, std::optional<double> loss = std::nullopt,
                std::optional<std::chrono::milliseconds> latency = std::nullopt) {
        statuses.add(LinkStatus{link, connected, loss, latency, 0});
    }
    // Searches in ascending id order, so of two open links with equal settings the lower id is
    // returned. A closed link is not found.
    std::optional<int> idOf(const LinkConnection& connection) const {
        for (const auto& [id, c] : open) {
            if (c == connection) return id;
        }
        return std::nullopt;
    }

    // The arguments are held by value in the coroutine, so they stay valid while it sleeps on the
    // clock.
    QCoro::Task<int> connect(LinkKind kind, QString address, int port, int baudRate) override {
        const LinkConnection connection{kind, address, port, baudRate};
        tried.push_back(connection);
        // With a zero time there is no suspension here, and the connect completes without the test
        // moving the clock.
        if (connectTime > Clock::Duration::zero()) co_await _clock.sleep(connectTime);
        if (refuse) refuse(connection);
        const int id = nextId++;
        opened.push_back(connection);
        open[id] = connection;
        if (journal) journal->push_back(QStringLiteral("open %1").arg(id));
        if (onOpened) onOpened(id, connection);
        co_return id;
    }
    QCoro::Task<void> disconnect(int linkId) override {
        // Recorded before the error is thrown: a failed disconnect still counts as a close and the
        // link still leaves `open`. An id that was not open is logged too, and erasing it does
        // nothing.
        closed.push_back(linkId);
        open.erase(linkId);
        if (journal) journal->push_back(QStringLiteral("close %1").arg(linkId));
        if (disconnectError) std::rethrow_exception(disconnectError);
        co_return;
    }
    Stream<LinkStatus> linkStatusStream() override {
        // Thrown from the call itself and not through the stream, which is how a subscription that
        // cannot start is played. Errors in a running stream go in with `statuses.addError`.
        if (statusStreamError) std::rethrow_exception(statusStreamError);
        return statuses.stream();
    }
    Stream<VehicleTelemetry> telemetryStream() override { return {}; }
    Stream<FlightModeReport> flightModeStream() override { return {}; }
    QCoro::Task<void> setFlightMode(int, FlightModeOption, int) override { co_return; }
    QCoro::Task<void> sendMissionRun(MissionRunCommand, int, int, double, double, double, double) override {
        co_return;
    }
    Stream<CommandAck> missionRunAckStream() override { return {}; }

  private:
    Clock& _clock;
};

class FakeSettingsRepository final : public SettingsRepository {
  public:
    // Starts as a success holding default settings; assign a failure to make reads fail.
    Result<ConnectionSettings> settings = ConnectionSettings{};
    int reads = 0;
    std::vector<QString>* journal = nullptr;

    QCoro::Task<Result<ConnectionSettings>> getConnectionSettings() override {
        ++reads;
        if (journal) journal->push_back(QStringLiteral("read profiles"));
        // A copy: QCoro moves from a non-const lvalue that is co_returned.
        Result<ConnectionSettings> copy = settings;
        co_return copy;
    }
    // Reports success but stores nothing, so a later read still returns `settings`.
    QCoro::Task<Result<void>> saveConnectionSettings(ConnectionSettings) override {
        co_return Result<void>{};
    }
    QCoro::Task<Result<VideoSettings>> getVideoSettings() override { co_return VideoSettings{}; }
    QCoro::Task<Result<void>> saveVideoSettings(VideoSettings) override { co_return Result<void>{}; }
};

class FakeSerialPorts final : public SerialPortDataSource {
  public:
    QStringList ports;
    bool broken = false;
    mutable int listings = 0;

    QCoro::Task<QStringList> listPorts() const override {
        // Counted before the throw, so a failed listing is included.
        ++listings;
        if (broken) throw std::runtime_error("udev is gone");
        co_return ports;
    }
};

class FakeDeviceCheck final : public SerialDeviceCheck {
  public:
    std::map<QString, SerialAccessProblem> problems;
    // The path must match a key exactly; one without an entry has no problem.
    SerialAccessProblem diagnose(const QString& devicePath) const override {
        const auto it = problems.find(devicePath);
        return it == problems.end() ? SerialAccessProblem::none : it->second;
    }
};

// The use cases over the real repositories and the fakes above.
struct LinkWorld {
    // The source keeps a reference to the clock, so the clock must outlive this object.
    explicit LinkWorld(Clock& clock) : source(std::make_shared<FakeLinkDataSource>(clock)) {}

    std::shared_ptr<FakeLinkDataSource> source;
    std::shared_ptr<FakeSettingsRepository> settings = std::make_shared<FakeSettingsRepository>();
    std::shared_ptr<FakeSerialPorts> ports = std::make_shared<FakeSerialPorts>();
    std::shared_ptr<FakeDeviceCheck> deviceCheck = std::make_shared<FakeDeviceCheck>();
    // Initialisers run in declaration order, so the parts passed in here must stay declared above
    // the repositories, and those above the use cases.
    std::shared_ptr<LinkRepository> links = std::make_shared<LinkRepositoryImpl>(source, deviceCheck);
    std::shared_ptr<SerialPortRepository> serialPorts = std::make_shared<SerialPortRepositoryImpl>(ports);

    std::shared_ptr<ConnectLink> connectLink = std::make_shared<ConnectLink>(links);
    std::shared_ptr<DisconnectLink> disconnectLink = std::make_shared<DisconnectLink>(links);
    std::shared_ptr<GetConnectionSettings> getSettings = std::make_shared<GetConnectionSettings>(settings);
    std::shared_ptr<GetLinkStatusStream> getStatuses = std::make_shared<GetLinkStatusStream>(links);
    std::shared_ptr<ListSerialPorts> listPorts = std::make_shared<ListSerialPorts>(serialPorts);

    // The vehicle on `port` answers at `baud` only: a link opened there reports connected after
    // `delay`.
    void vehicleOn(Clock& clock, QString port, int baud, std::chrono::milliseconds delay) {
        // Calls add up: each one appends an answer, and the handler goes through the whole list.
        // It does replace an `onOpened` that the test set earlier.
        answers.push_back({std::move(port), baud, delay});
        // The handler keeps `this` and the clock by reference, so the world must not be copied or
        // moved afterwards.
        source->onOpened = [this, &clock](int id, const LinkConnection& c) {
            for (const Answer& a : answers) {
                if (c.kind == LinkKind::serial && c.address == a.port && c.baudRate == a.baud) {
                    timers.push_back(clock.singleShot(a.delay, [this, id] {
                        // The link may have been closed during the delay. With a delay of 300 ms
                        // and a close after 200 ms, nothing is reported.
                        if (source->open.contains(id)) source->report(id, true);
                    }));
                }
            }
        };
    }

    struct Answer {
        QString port;
        int baud;
        std::chrono::milliseconds delay;
    };
    std::vector<Answer> answers;
    // Declared last, so the handles are destroyed before the other members their callbacks use.
    std::vector<TimerHandle> timers;
};

inline ConnectionProfile udpProfile(QString id, QString address = {}, int port = 14550, bool enabled = true) {
    return ConnectionProfile::create(std::move(id), LinkKind::udp)
        .copyWith(std::nullopt, enabled, address, port);
}
// Only the address and port are given; whether the profile is enabled is left as `create` sets it.
inline ConnectionProfile tcpProfile(QString id, QString address, int port = 5760) {
    return ConnectionProfile::create(std::move(id), LinkKind::tcp)
        .copyWith(std::nullopt, std::nullopt, address, port);
}
inline ConnectionProfile serialProfile(QString id) {
    return ConnectionProfile::create(std::move(id), LinkKind::serial);
}

}  // namespace kestrix::test
