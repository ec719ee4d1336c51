/*
 * Turns the vehicle's parameter reports into a stream of growing snapshots. Listening to the
 * stream creates a RunningDownload, which subscribes to the values and the end-of-list report,
 * requests the list and collects what belongs to its vehicle. One timer limits how often snapshots
 * go out, the other ends the download when values stop coming. It ends through finish, which emits
 * a last snapshot and closes the stream, or through stop when the listener cancels.
 */
#include "parameters/parameter_download.h"

#include <QSet>
#include <stdexcept>

#include "core/keep_alive_subscription.h"
#include "core/kestrix_exception.h"
#include "core/map_transport_error.h"

namespace kestrix {

namespace {

// The running download behind one listened stream.
class RunningDownload final : public std::enable_shared_from_this<RunningDownload> {
  public:
    RunningDownload(std::shared_ptr<VehicleParameterDataSource> source, int linkId, int systemId,
                    ParameterDownloadTiming timing, Clock& clock)
        : _source(std::move(source)), _linkId(linkId), _systemId(systemId), _timing(timing), _clock(clock) {}

    Stream<ParameterSet> stream() const { return _output.stream(); }

    // Separate from the constructor because weak_from_this() only works once a shared_ptr owns the
    // object. The callbacks hold weak pointers: this object owns the subscriptions, so strong ones
    // would form a cycle and keep it alive for good.
    void begin() {
        const std::weak_ptr<RunningDownload> weak = weak_from_this();
        _output.setOnCancel([weak] {
            if (auto self = weak.lock()) self->stop();
        });
        // Both subscriptions are in place before the list is requested, so early answers are not
        // missed.
        _valueSubscription = _source->paramValues().listen(
            [weak](const ParamValueModel& value) {
                if (auto self = weak.lock()) self->onValue(value);
            },
            [weak](std::exception_ptr error) {
                if (auto self = weak.lock()) self->passError(std::move(error));
            });
        _listSubscription = _source->paramListDone().listen(
            [weak](const ParamListDoneModel& done) {
                if (auto self = weak.lock()) self->onListDone(done);
            },
            [weak](std::exception_ptr error) {
                if (auto self = weak.lock()) self->passError(std::move(error));
            });
        emitSnapshot(ParameterSyncStatus::loading, std::nullopt);
        restartIdleTimer();
        try {
            _source->requestParamList(_linkId, _systemId);
        } catch (const KestrixBusyException&) {
            // A download of this vehicle runs already: collect what it delivers.
        } catch (...) {
            // The error has to go out before finish, which closes the stream; passError drops
            // anything after that.
            passError(std::make_exception_ptr(mapTransportError(std::current_exception())));
            finish(ParameterSyncStatus::incomplete, std::nullopt);
        }
    }

  private:
    // The source's streams are not limited to one vehicle, so each event is matched by link and
    // system id.
    bool isOurs(int linkId, int systemId) const { return linkId == _linkId && systemId == _systemId; }

    void onValue(const ParamValueModel& value) {
        if (_output.isClosed() || !isOurs(value.linkId, value.systemId)) return;
        _collected.set(value.name, value.value);
        if (value.type) _types.insert(value.name, *value.type);
        // A set, so a value that the vehicle repeats is counted once.
        if (value.index) _indexes.insert(*value.index);
        // 0 means that no total was given, and the last known one is kept.
        if (value.count > 0) _total = value.count;
        restartIdleTimer();
        // A running timer is left alone. Restarting it per value would put the snapshot off for as
        // long as values keep arriving; this way values within one interval share one snapshot.
        if (!_snapshotTimer.isActive()) {
            _snapshotTimer = _clock.singleShot(_timing.snapshotInterval, [weak = weak_from_this()] {
                auto self = weak.lock();
                if (self && !self->_output.isClosed())
                    self->emitSnapshot(ParameterSyncStatus::loading, std::nullopt);
            });
        }
    }

    void onListDone(const ParamListDoneModel& done) {
        if (_output.isClosed() || !isOurs(done.linkId, done.systemId)) return;
        if (done.total > 0) _total = done.total;
        finish(done.ok ? ParameterSyncStatus::complete : ParameterSyncStatus::incomplete, done.received);
    }

    void passError(std::exception_ptr error) {
        if (!_output.isClosed()) _output.addError(std::move(error));
    }

    // Called at the start and on each value of this vehicle, so the limit measures silence, not
    // the length of the whole download.
    void restartIdleTimer() {
        _idleTimer = _clock.singleShot(_timing.idleLimit, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->finish(ParameterSyncStatus::incomplete, std::nullopt);
        });
    }

    void finish(ParameterSyncStatus status, std::optional<int> received) {
        // Makes a second ending harmless, for example a list report that arrives after the idle
        // limit has already closed the stream.
        if (_output.isClosed()) return;
        _snapshotTimer.cancel();
        _idleTimer.cancel();
        // The last snapshot must be added while the output is still open.
        emitSnapshot(status, received);
        _output.close();
        _valueSubscription.cancel();
        _listSubscription.cancel();
    }

    // Emits nothing and does not close the output, since the listener has already left.
    void stop() {
        _snapshotTimer.cancel();
        _idleTimer.cancel();
        _valueSubscription.cancel();
        _listSubscription.cancel();
    }

    void emitSnapshot(ParameterSyncStatus status, std::optional<int> received) {
        int count = 0;
        // The vehicle's own figure wins, then the number of distinct indexes, then the number of
        // names. Three values with the indexes 0, 1 and 1 count as 2.
        if (received) {
            count = *received;
        } else if (!_indexes.isEmpty()) {
            count = static_cast<int>(_indexes.size());
        } else {
            count = _collected.size();
        }
        _output.add(ParameterSet(_collected, _types, count, _total, status));
    }

    std::shared_ptr<VehicleParameterDataSource> _source;
    const int _linkId;
    const int _systemId;
    const ParameterDownloadTiming _timing;
    Clock& _clock;

    ParameterValues _collected;
    QHash<QString, ParameterType> _types;
    QSet<int> _indexes;
    int _total = 0;
    Subscription _valueSubscription;
    Subscription _listSubscription;
    TimerHandle _snapshotTimer;
    TimerHandle _idleTimer;
    StreamController<ParameterSet> _output{StreamOptions{.broadcast = false, .sync = false}};
};

// Holds the arguments until someone listens, so an unused stream costs no request.
class DownloadSource final : public Stream<ParameterSet>::Source {
  public:
    DownloadSource(std::shared_ptr<VehicleParameterDataSource> source, int linkId, int systemId,
                   ParameterDownloadTiming timing, Clock& clock)
        : _source(std::move(source)), _linkId(linkId), _systemId(systemId), _timing(timing), _clock(clock) {}

    Subscription listen(StreamHandlers<ParameterSet> handlers) override {
        // The first listen moves _source away, so a second download could not be started from
        // here.
        if (_listened) throw std::logic_error("Stream has already been listened to.");
        _listened = true;
        auto download =
            std::make_shared<RunningDownload>(std::move(_source), _linkId, _systemId, _timing, _clock);
        // The listener is attached before begin emits the first snapshot.
        Subscription inner = download->stream().listen(std::move(handlers));
        download->begin();
        // The download travels with the subscription, because its own callbacks hold only weak
        // pointers to it.
        return Subscription(std::make_shared<KeepAliveSubscription>(std::move(inner), std::move(download)));
    }
    bool isBroadcast() const override { return false; }

  private:
    std::shared_ptr<VehicleParameterDataSource> _source;
    const int _linkId;
    const int _systemId;
    const ParameterDownloadTiming _timing;
    Clock& _clock;
    bool _listened = false;
};

}  // namespace

Stream<ParameterSet> parameterDownload(std::shared_ptr<VehicleParameterDataSource> source, int linkId,
                                       int systemId, ParameterDownloadTiming timing, Clock& clock) {
    return Stream<ParameterSet>(
        std::make_shared<DownloadSource>(std::move(source), linkId, systemId, timing, clock));
}

}  // namespace kestrix
