/*
 * Checks how native-layer errors travel to the user-facing Failure type. Status codes become typed
 * exceptions through throwForStatus or exceptionForStatus, and mapTransportError turns an
 * exception pointer into a Failure with a kind and a message. The tests pin the exact texts, the
 * equality of failures that the other checks lean on, and the ABI version rules behind the
 * mismatch exception. Changing a wording or a class mapping in the core therefore shows up here as
 * a failed row.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/abi_version.h"
#include "core/kestrix_exception.h"
#include "core/map_transport_error.h"

using namespace kestrix;

namespace {

// The error is held as an exception_ptr so that unrelated types, and even a thrown int, fit in one
// table.
struct Case {
    const char* name;
    std::exception_ptr error;
    Failure expected;
};

template <typename E>
std::exception_ptr ex(E e) {
    // The pointer captures the static type E. Taking the argument by value as its own type keeps a
    // derived exception whole, where a base-class parameter would slice it.
    return std::make_exception_ptr(std::move(e));
}

}  // namespace

// The standard-library rows depend on match order: invalid_argument and out_of_range both derive
// from logic_error, yet they become invalidInput with the bare message, while a plain logic_error
// becomes unknownNative with its type name in front. An empty message and a null pointer both
// yield the text "null".
TEST(MapTransportError, TranslatesEachErrorWithItsExactText) {
    const Case cases[] = {
        {"abi mismatch", ex(KestrixAbiMismatchException(1, 0, 0, 19)),
         Failure::nativeUnavailable(
             "vantrel ABI 1.0 is incompatible with the required 0.19. The pinned core version "
             "and this build disagree.")},
        {"library load",
         ex(KestrixLibraryLoadException("libvantrel.so", "libvantrel.so: cannot open shared object file")),
         Failure::nativeUnavailable(
             "could not load libvantrel.so: libvantrel.so: cannot open shared object file")},
        {"internal", ex(KestrixInternalException("core fault", 42)), Failure::unknownNative("core fault")},
        {"no memory", ex(KestrixNoMemoryException("out of memory")), Failure::unknownNative("out of memory")},
        {"buffer too small", ex(KestrixBufferTooSmallException("grew")), Failure::unknownNative("grew")},
        {"canceled", ex(KestrixCanceledException("canceled by user")), Failure::link("canceled by user")},
        {"busy", ex(KestrixBusyException("link busy")), Failure::link("link busy")},
        {"not connected", ex(KestrixNotConnectedException("no link 3")), Failure::link("no link 3")},
        {"invalid state", ex(KestrixInvalidStateException("not armed")), Failure::invalidInput("not armed")},
        {"invalid argument", ex(KestrixInvalidArgumentException("bad port")),
         Failure::invalidInput("bad port")},
        {"unsupported",
         ex(KestrixUnsupportedException("actuator test needs ABI 0.12; the loaded library is 0.3")),
         Failure::unsupported("actuator test needs ABI 0.12; the loaded library is 0.3")},
        {"timeout", ex(KestrixTimeoutException("no answer")), Failure::timeout("no answer")},
        {"argument error", ex(std::invalid_argument("speed must be positive")),
         Failure::invalidInput("speed must be positive")},
        {"range error", ex(std::out_of_range("index 7 out of range")),
         Failure::invalidInput("index 7 out of range")},
        {"argument error without message", ex(std::invalid_argument("")), Failure::invalidInput("null")},
        {"plain state error", ex(std::logic_error("session closed")),
         Failure::unknownNative("std::logic_error: session closed")},
        {"runtime error", ex(std::runtime_error("boom")), Failure::unknownNative("std::runtime_error: boom")},
        {"not an exception", ex(42), Failure::unknownNative("unknown exception")},
        {"nothing", std::exception_ptr(), Failure::unknownNative("null")},
    };
    for (const Case& c : cases) {
        const Failure actual = mapTransportError(c.error);
        // Kind and message are compared separately, and the name is printed, so a failing row
        // tells which half differs.
        EXPECT_EQ(actual.kind, c.expected.kind) << c.name << ": " << failureKindName(actual.kind);
        EXPECT_EQ(actual.message.toStdString(), c.expected.message.toStdString()) << c.name;
    }
}

TEST(MapTransportError, BusyMessageIsPassedUnchanged) {
    // Status 5 stands for the busy exception, as the name table further down shows, so the result
    // is a link failure with the text untouched.
    const Failure f = mapTransportError(exceptionForStatus(5, "vehicle 1 is busy"));
    EXPECT_EQ(f, Failure::link("vehicle 1 is busy"));
}

TEST(FailureEquality, ComparesKindAndEveryField) {
    // The two sides differ in the last number alone, which proves that this field takes part in
    // the comparison.
    EXPECT_NE(Failure::commandRejected("m", "denied", 1, 1), Failure::commandRejected("m", "denied", 1, 2));
    EXPECT_EQ(Failure::commandRejected("m", "denied", 1, 2), Failure::commandRejected("m", "denied", 1, 2));
    EXPECT_NE(Failure::commandTargetMismatch("m", 1, 1), Failure::commandTargetMismatch("m", 1, 2));
    EXPECT_EQ(Failure::commandTargetMismatch("m", 1, 2), Failure::commandTargetMismatch("m", 1, 2));
    // The enum is local to this test, so mapPack has to accept an enum type of the caller's and
    // still compare its value.
    enum class PackKind { missing, corrupt };
    EXPECT_NE(Failure::mapPack("m", "/p", PackKind::missing), Failure::mapPack("m", "/p", PackKind::corrupt));
    EXPECT_NE(Failure::link("m"), Failure::invalidInput("m"));
    // The inner failures are built separately, so they must be compared by content and not by
    // identity; the next check changes just the inner kind.
    EXPECT_EQ(Failure::commandDispatch(Failure::link("x"), 1, 1),
              Failure::commandDispatch(Failure::link("x"), 1, 1));
    EXPECT_NE(Failure::commandDispatch(Failure::link("x"), 1, 1),
              Failure::commandDispatch(Failure::timeout("x"), 1, 1));
}

TEST(KestrixException, TextFormsAndStatusClasses) {
    // The what() text carries class name and status, whereas the translated failures above hold
    // the bare message.
    EXPECT_STREQ(KestrixBusyException("link busy").what(),
                 "KestrixBusyException(status: 5, message: link busy)");
    EXPECT_STREQ(KestrixLibraryLoadException("libvantrel.so", "not found").what(),
                 "KestrixLibraryLoadException(library: libvantrel.so, cause: not found)");
    EXPECT_STREQ(KestrixAbiMismatchException(1, 0, 0, 19).what(),
                 "KestrixAbiMismatchException(library ABI 1.0, required 0.19)");
    // A message that looks like a placeholder stays as it is.
    EXPECT_EQ(KestrixTimeoutException("%1 waited").toString(),
              "KestrixTimeoutException(status: 3, message: %1 waited)");

    // Ordered by status, starting at 1: status 5 reads index 4, KestrixBusyException. Reordering
    // the list breaks the lookup below.
    const char* names[] = {
        "KestrixInvalidArgumentException", "KestrixNotConnectedException", "KestrixTimeoutException",
        "KestrixUnsupportedException",     "KestrixBusyException",         "KestrixBufferTooSmallException",
        "KestrixInvalidStateException",    "KestrixCanceledException",     "KestrixNoMemoryException",
        "KestrixInternalException"};
    for (int status = 1; status <= 10; ++status) {
        try {
            throwForStatus(status, "m");
        } catch (const KestrixException& e) {
            EXPECT_EQ(e.status(), status);
            EXPECT_STREQ(e.className(), names[status - 1]);
        }
    }
    // A status outside the table falls back to the internal exception, which keeps the number 42
    // so that it can still be reported.
    try {
        throwForStatus(42, "m");
    } catch (const KestrixInternalException& e) {
        EXPECT_EQ(e.status(), 42);
    }
}

TEST(AbiVersion, DecodesComparesAndChecks) {
    // The upper 16 bits are the major and the lower 16 the minor: 0x13 is 19, giving 0.19, and
    // 0x00010000 gives 1.0.
    EXPECT_EQ(AbiVersion::decode(0x00000013u), (AbiVersion{0, 19}));
    EXPECT_EQ(AbiVersion::decode(0x00010000u), (AbiVersion{1, 0}));
    EXPECT_EQ(AbiVersion::decode(0xFFFFFFFFu), (AbiVersion{65535, 65535}));
    EXPECT_EQ(AbiVersion::required().toString(), "0.19");
    EXPECT_LT((AbiVersion{0, 19}), (AbiVersion{1, 0}));
    // Minors compare as numbers, so 3 is below 19; as text, "0.3" would sort after "0.19".
    EXPECT_LT((AbiVersion{0, 3}), (AbiVersion{0, 19}));
    EXPECT_TRUE((AbiVersion{0, 18}).supportsFeature(18));
    EXPECT_FALSE((AbiVersion{0, 17}).supportsFeature(18));
    // The minor is not judged on its own: 30 is above 18, but under major 1 the feature counts as
    // absent.
    EXPECT_FALSE((AbiVersion{1, 30}).supportsFeature(18));

    // Here the major decides. 0.3 is older and 0.40 newer than the required 0.19, and both pass;
    // 1.0 is refused below.
    EXPECT_NO_THROW((AbiVersion{0, 3}).ensureCompatible());
    EXPECT_NO_THROW((AbiVersion{0, 40}).ensureCompatible());
    try {
        AbiVersion{1, 0}.ensureCompatible();
        FAIL() << "a major of 1 must be refused";
    } catch (const KestrixAbiMismatchException& e) {
        EXPECT_EQ(e.libraryMajor(), 1);
        EXPECT_EQ(e.libraryMinor(), 0);
        EXPECT_EQ(e.requiredMajor(), 0);
        EXPECT_EQ(e.requiredMinor(), 19);
    }
}
