#pragma once

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <memory>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/service_registry.h"
#include "fake_core.h"
#include "native/mavlink_transport.h"
#include "native/native_library.h"
#include "shell/service_init.h"
#include "shell/transport_startup.h"

namespace kestrix::test {

// Every shell test starts and ends with an empty registry, and keeps its preferences out of
// the user's folder.
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        sl().reset();
    }
    void TearDown() override { sl().reset(); }
};

// Opens a library that is not there, as when libvantrel.so is missing.
inline TransportOpener missingLibrary(const char* name = "libvantrel-absent.so") {
    return [name] {
        auto library = NativeLibrary::open(QString::fromLatin1(name));
        return MavlinkTransport::withApi(std::make_shared<KestrixCoreBindings>(
            std::make_shared<KestrixCoreBindingsGenerated>(std::move(library))));
    };
}

// Opens the stand-in core.
inline TransportOpener fakeCore(std::shared_ptr<FakeCore> core) {
    return [core] { return MavlinkTransport::withApi(core); };
}

// Runs the services' start-up over what `open` opens, to its end.
inline void runInit(TransportOpener open) {
    QCoro::Task<void> initialising = init(std::move(open));
    QCoro::waitFor(initialising);
}

}  // namespace kestrix::test
