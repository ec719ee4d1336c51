#pragma once

#include <QCoreApplication>
#include <deque>
#include <memory>
#include <vector>

#include "core/fake_clock.h"
#include "native/awaited_reply.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository.h"

namespace kestrix::test {

// Runs queued work on the event loop until nothing is left.
inline void pump() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// A parameter repository that answers only when the test says so: each write waits until
// answer() or reject() settles it, so a test sees exactly what is sent before each echo.
class FakeVehicleParameters final : public VehicleParameterRepository {
  public:
    struct Write {
        QString name;
        ParameterType type;
        double value;
    };

    std::vector<Write> writes;
    StreamController<ParameterSet> snapshots{StreamOptions{.broadcast = true, .sync = true}};
    std::optional<Failure> syncFailure;
    VehicleIdentity identity;
    int syncs = 0;  // downloads asked for

    Result<Stream<ParameterSet>> syncParameters(int, int) override {
        ++syncs;
        if (syncFailure) return fail(*syncFailure);
        return snapshots.stream();
    }
    QCoro::Task<Result<double>> writeParameter(QString name, int, int, ParameterType type, double value) override {
        writes.push_back({name, type, value});
        auto reply = std::make_shared<AwaitedReply<Result<double>>>();
        _replies.push_back(reply);
        auto wait = AwaitedReply<Result<double>>::within(reply, _clock, std::chrono::hours(1));
        std::optional<Result<double>> answer = co_await wait;
        if (!answer) co_return fail(Failure::timeout(QStringLiteral("no write result for ") + name));
        co_return *answer;
    }
    QCoro::Task<Result<VehicleIdentity>> getIdentity(int, int) override { co_return VehicleIdentity(identity); }

    bool waiting() const { return !_replies.empty(); }
    // The vehicle echoes `kept` for the oldest write still waiting.
    void answer(double kept) { settle(Result<double>(kept)); }
    void reject(Failure failure) { settle(fail(std::move(failure))); }

  private:
    void settle(Result<double> result) {
        auto reply = _replies.front();
        _replies.pop_front();
        reply->complete(std::move(result));
        pump();
    }
    FakeClock _clock;
    std::deque<std::shared_ptr<AwaitedReply<Result<double>>>> _replies;
};

}  // namespace kestrix::test
