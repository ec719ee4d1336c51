/*
 * Composes each exception's text once, in the constructor, so that what() can return a pointer
 * into a stored string without building anything. Status numbers become concrete classes in
 * exceptionForStatus(), which throwForStatus() also uses, so thrown and handed-on errors share one
 * mapping.
 */
#include "core/kestrix_exception.h"

namespace kestrix {

// Only the pointer to className is kept, so it must outlive the exception; the subclasses pass
// string literals.
KestrixException::KestrixException(const char* className, int status, QString message)
    : _className(className), _status(status), _message(std::move(message)) {
    // Reads the member, as the parameter has been moved from. Status 5 gives
    // "KestrixBusyException(status: 5, message: ...)".
    _text = (QString::fromLatin1(className) + QStringLiteral("(status: ") + QString::number(status) +
             QStringLiteral(", message: ") + _message + QStringLiteral(")"))
                .toStdString();
}

namespace {
template <typename E>
std::exception_ptr make(QString message) {
    // Stores the concrete type E, so handlers for that subclass match after a rethrow.
    return std::make_exception_ptr(E(std::move(message)));
}
}  // namespace

std::exception_ptr exceptionForStatus(int status, QString message) {
    // The numbers must agree with each class's kStatus, because these classes set their status
    // themselves.
    switch (status) {
        case 1:
            return make<KestrixInvalidArgumentException>(std::move(message));
        case 2:
            return make<KestrixNotConnectedException>(std::move(message));
        case 3:
            return make<KestrixTimeoutException>(std::move(message));
        case 4:
            return make<KestrixUnsupportedException>(std::move(message));
        case 5:
            return make<KestrixBusyException>(std::move(message));
        case 6:
            return make<KestrixBufferTooSmallException>(std::move(message));
        case 7:
            return make<KestrixInvalidStateException>(std::move(message));
        case 8:
            return make<KestrixCanceledException>(std::move(message));
        case 9:
            return make<KestrixNoMemoryException>(std::move(message));
        default:
            // Passes the number along, so an unlisted status such as 42 can still be read from
            // status().
            return std::make_exception_ptr(KestrixInternalException(std::move(message), status));
    }
}

void throwForStatus(int status, QString message) {
    std::rethrow_exception(exceptionForStatus(status, std::move(message)));
}

KestrixLibraryLoadException::KestrixLibraryLoadException(QString library, QString cause)
    : _library(std::move(library)), _cause(std::move(cause)) {
    // Built from the members, since both parameters are already moved from.
    _text = (QStringLiteral("KestrixLibraryLoadException(library: ") + _library +
             QStringLiteral(", cause: ") + _cause + QStringLiteral(")"))
                .toStdString();
}

KestrixAbiMismatchException::KestrixAbiMismatchException(int libraryMajor, int libraryMinor,
                                                         int requiredMajor, int requiredMinor)
    : _libraryMajor(libraryMajor),
      _libraryMinor(libraryMinor),
      _requiredMajor(requiredMajor),
      _requiredMinor(requiredMinor) {
    // Each arg() fills the lowest place left, so the order matters: 2, 1, 3, 0 reads "library ABI
    // 2.1, required 3.0".
    _text = QStringLiteral("KestrixAbiMismatchException(library ABI %1.%2, required %3.%4)")
                .arg(libraryMajor)
                .arg(libraryMinor)
                .arg(requiredMajor)
                .arg(requiredMinor)
                .toStdString();
}

}  // namespace kestrix
