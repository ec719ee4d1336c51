/*
 * Turns a captured exception into a Failure by rethrowing it and letting the first matching
 * handler choose the kind and the text. Handlers for the binding's own exceptions come first, then
 * the standard argument errors, then the catch-alls. Two helpers word the standard exceptions:
 * argument errors give their message alone, others are prefixed with their type name.
 */
#include "core/map_transport_error.h"

#include <stdexcept>
#include <typeinfo>

#include "core/kestrix_exception.h"
#include "core/type_name.h"

namespace kestrix {

namespace {

// The full text form of an error without a form of its own: "<type>: <what>", e.g.
// "std::logic_error: session already closed"; only the type when what() is empty.
QString fullTextForm(const std::exception& e) {
    const QString what = QString::fromUtf8(e.what());
    // Through a reference to a polymorphic class, typeid gives the thrown object's real type, so a
    // std::runtime_error is not reported as std::exception.
    const QString type = typeName(typeid(e));
    return what.isEmpty() ? type : type + QStringLiteral(": ") + what;
}

// An argument error reports its own message only; "null" when it has none.
Failure argumentError(const std::exception& e) {
    const QString what = QString::fromUtf8(e.what());
    return Failure::invalidInput(what.isEmpty() ? QStringLiteral("null") : what);
}

}  // namespace

Failure mapTransportError(const std::exception_ptr& error) {
    // Rethrowing a null pointer is undefined behaviour, and std::current_exception() returns null
    // when no exception is being handled.
    if (!error) return Failure::unknownNative(QStringLiteral("null"));
    try {
        std::rethrow_exception(error);
    } catch (const KestrixAbiMismatchException& e) {
        // Each arg() fills the lowest-numbered marker left, so the calls must keep this order:
        // library 1.4 against required 2.0 reads "ABI 1.4 is incompatible with the required 2.0".
        return Failure::nativeUnavailable(
            QStringLiteral("vantrel ABI %1.%2 is incompatible with the required %3.%4. "
                           "The pinned core version and this build disagree.")
                .arg(e.libraryMajor())
                .arg(e.libraryMinor())
                .arg(e.requiredMajor())
                .arg(e.requiredMinor()));
    } catch (const KestrixLibraryLoadException& e) {
        return Failure::nativeUnavailable(QStringLiteral("could not load ") + e.library() +
                                          QStringLiteral(": ") + e.cause());
    } catch (const KestrixInternalException& e) {
        return Failure::unknownNative(e.message());
    } catch (const KestrixNoMemoryException& e) {
        return Failure::unknownNative(e.message());
    } catch (const KestrixBufferTooSmallException& e) {
        return Failure::unknownNative(e.message());
    } catch (const KestrixCanceledException& e) {
        // Canceled, busy and not connected share one kind of Failure, so only the message tells
        // them apart.
        return Failure::link(e.message());
    } catch (const KestrixBusyException& e) {
        return Failure::link(e.message());
    } catch (const KestrixNotConnectedException& e) {
        return Failure::link(e.message());
    } catch (const KestrixInvalidStateException& e) {
        return Failure::invalidInput(e.message());
    } catch (const KestrixInvalidArgumentException& e) {
        return Failure::invalidInput(e.message());
    } catch (const KestrixUnsupportedException& e) {
        return Failure::unsupported(e.message());
    } catch (const KestrixTimeoutException& e) {
        return Failure::timeout(e.message());
    } catch (const KestrixException& e) {
        return Failure::unknownNative(e.toString());
    } catch (const std::invalid_argument& e) {
        return argumentError(e);
    } catch (const std::out_of_range& e) {
        return argumentError(e);
    } catch (const std::domain_error& e) {
        return argumentError(e);
    } catch (const std::length_error& e) {
        return argumentError(e);
    } catch (const std::exception& e) {
        // Must stay below the argument errors, which derive from std::exception and would
        // otherwise be caught here.
        return Failure::unknownNative(fullTextForm(e));
    } catch (...) {
        return Failure::unknownNative(QStringLiteral("unknown exception"));
    }
}

}  // namespace kestrix
