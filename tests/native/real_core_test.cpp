// The binding against the real core: libvantrel.so opened by its bare name, as the program does.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/kestrix_exception.h"
#include "core/map_transport_error.h"
#include "event_loop.h"
#include "native/kestrix_functions.h"
#include "native/kestrix_session.h"
#include "native/mavlink_transport.h"
#include "native/native_library.h"

namespace kestrix {
namespace {

// These tests load the real library through the system's loader, so it must be installed where the
// loader finds it. The first walks a session from opening through enabling its features and a
// failing call to closing, and shows that functions are resolved only when needed. The others look
// up each name in the binding's function list and check how a missing symbol and a missing library
// are reported.
TEST(RealCore, OpensAsAbi019ResolvingOnlyTheVersionAndClosesCleanly) {
    const MavlinkTransport transport = MavlinkTransport::open();
    EXPECT_EQ(transport.version(), (AbiVersion{0, 19}));
    EXPECT_EQ(transport.toString(), QStringLiteral("MavlinkTransport(ABI 0.19, required 0.19)"));
    const auto& generated = transport.bindings()->generated();
    EXPECT_TRUE(generated.isResolved("kestrix_abi_version"));
    EXPECT_FALSE(generated.isResolved("kestrix_create"));
    EXPECT_FALSE(generated.isResolved("kestrix_ftp_download"));

    // None of the enable calls may throw; an exception from one of them fails the test.
    auto session = transport.createSession();
    session->enableMissionDownload();
    session->enableParameters();
    session->enableCalibration();
    session->enableRcChannels();
    session->enableFileTransfer();
    session->enableControlState();
    session->enableSysHealth();
    session->enableEvents();

    // A failing call reports the core's own text.
    const CoreContext& context = session->context();
    try {
        // No link was added to this session, so id 3 is unknown. The call returns a failing
        // status, which check turns into the exception caught below.
        context.check(context.bindings().kestrixLinkDisconnect(context.handle(), 3));
        FAIL();
    } catch (const KestrixInvalidArgumentException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("unknown link id 3"));
    }

    EXPECT_EQ(test::await(session->close()), nullptr);
    // Closing again must be harmless and also finish without an error.
    EXPECT_EQ(test::await(session->close()), nullptr);
    EXPECT_TRUE(generated.isResolved("kestrix_destroy"));
}

TEST(RealCore, EveryFunctionOfTheBindingIsInTheLibrary) {
    const auto library = NativeLibrary::open(QString::fromLatin1(MavlinkTransport::kLibraryName));
    // The macro turns each entry of the function list into its name as a string, so a function
    // added to the list is covered without a change here.
    const std::vector<const char*> names = {
#define NAME_OF(name, camel, ret, params, args) #name,
        KESTRIX_FUNCTIONS(NAME_OF)
#undef NAME_OF
    };
    // Guards the size of the list: adding or removing a function means changing this number as
    // well.
    EXPECT_EQ(names.size(), 44u);
    for (const char* name : names) {
        EXPECT_NO_THROW(library->lookup(name)) << name;
    }

    try {
        library->lookup("kestrix_ftp_upload");
        FAIL();
    } catch (const std::invalid_argument&) {
        // The mapping takes the exception being handled, so it has to be called inside the catch
        // block. A missing symbol counts as invalid input, while a missing library is reported as
        // unavailable.
        const Failure failure = mapTransportError(std::current_exception());
        EXPECT_EQ(failure.kind, FailureKind::InvalidInput);
        EXPECT_TRUE(failure.message.contains(QStringLiteral("undefined symbol: kestrix_ftp_upload")))
            << failure.message.toStdString();
    }
}

TEST(RealCore, LoadFailureNamesTheLibraryAndTheLoadersReason) {
    EXPECT_STREQ(MavlinkTransport::kLibraryName, "libvantrel.so");
    try {
        NativeLibrary::open(QStringLiteral("libvantrel_absent.so"));
        FAIL();
    } catch (const KestrixLibraryLoadException& e) {
        // The exception keeps the name exactly as it was asked for, and the mapped message puts it
        // before the loader's own reason.
        EXPECT_EQ(e.library(), QStringLiteral("libvantrel_absent.so"));
        const Failure failure = mapTransportError(std::current_exception());
        EXPECT_EQ(failure.kind, FailureKind::NativeUnavailable);
        EXPECT_TRUE(failure.message.startsWith(QStringLiteral("could not load libvantrel_absent.so: ")));
        EXPECT_TRUE(failure.message.contains(QStringLiteral("cannot open shared object file")))
            << failure.message.toStdString();
    }
}

}  // namespace
}  // namespace kestrix
