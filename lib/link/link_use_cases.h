/*
 * Offers the link, settings and serial port operations as small callable objects, each wrapping
 * one repository call. They share ownership of the repository they are given and pass its Result
 * through unchanged, so failures are neither handled nor translated here. Most return a task to
 * await, while the status stream comes back directly.
 */
#pragma once

#include <QStringList>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "core/settings_repository.h"
#include "link/link_repository.h"
#include "link/serial_port_repository.h"

namespace kestrix {

// The pointer must not be null, since call() uses it unchecked; the same holds for the other
// classes here.
class ConnectLink {
  public:
    explicit ConnectLink(std::shared_ptr<LinkRepository> repository) : _repository(std::move(repository)) {}
    QCoro::Task<Result<int>> call(LinkConnection connection) const {
        // call() is not a coroutine itself: it hands back the repository's own task, which gets no
        // share of the pointer held here.
        return _repository->connect(std::move(connection));
    }

  private:
    std::shared_ptr<LinkRepository> _repository;
};

class DisconnectLink {
  public:
    explicit DisconnectLink(std::shared_ptr<LinkRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<void>> call(DisconnectLinkParams params) const {
        return _repository->disconnect(params.linkId);
    }

  private:
    std::shared_ptr<LinkRepository> _repository;
};

// Returned at once; nothing to wait for.
class GetLinkStatusStream {
  public:
    explicit GetLinkStatusStream(std::shared_ptr<LinkRepository> repository)
        : _repository(std::move(repository)) {}
    Result<Stream<LinkStatus>> call() const { return _repository->watchLinkStatus(); }

  private:
    std::shared_ptr<LinkRepository> _repository;
};

// Nothing is cached, so each call asks the repository again.
class GetConnectionSettings {
  public:
    explicit GetConnectionSettings(std::shared_ptr<SettingsRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<ConnectionSettings>> call() const { return _repository->getConnectionSettings(); }

  private:
    std::shared_ptr<SettingsRepository> _repository;
};

class SaveConnectionSettings {
  public:
    explicit SaveConnectionSettings(std::shared_ptr<SettingsRepository> repository)
        : _repository(std::move(repository)) {}
    // Taken by value and moved on, so the caller's copy is not touched and need not outlive the
    // call.
    QCoro::Task<Result<void>> call(ConnectionSettings settings) const {
        return _repository->saveConnectionSettings(std::move(settings));
    }

  private:
    std::shared_ptr<SettingsRepository> _repository;
};

class ListSerialPorts {
  public:
    explicit ListSerialPorts(std::shared_ptr<SerialPortRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<QStringList>> call() const { return _repository->listSerialPorts(); }

  private:
    std::shared_ptr<SerialPortRepository> _repository;
};

}  // namespace kestrix
