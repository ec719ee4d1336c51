#pragma once

#include <cstdint>
#include <memory>

#include "native/actuator_test_data_source.h"
#include "native/kestrix_session.h"

namespace kestrix {

// Actuator tests over the native session's command bridge, which always runs. Request ids
// count from 2^40 on a counter of their own.
class ActuatorTestFfiDataSource final : public ActuatorTestDataSource {
  public:
    static constexpr std::uint64_t kRequestIdBase = std::uint64_t{1} << 40;

    explicit ActuatorTestFfiDataSource(std::shared_ptr<KestrixSession> session)
        : _session(std::move(session)) {}

    void send(const ActuatorTestCommand& command, int linkId, int systemId) override;
    Stream<ActuatorTestAckModel> acks() override;

  private:
    std::shared_ptr<KestrixSession> _session;
    std::uint64_t _requestCounter = kRequestIdBase;
};

}  // namespace kestrix
