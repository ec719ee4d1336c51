#pragma once

#include <QString>
#include <exception>
#include <string>

namespace kestrix {

// Raised inside the native binding for a non-zero status of the core (or the binding's own
// internal errors, status 10). One subclass per status; mapTransportError turns them into
// failures. what() is the text form: "<ClassName>(status: <status>, message: <message>)".
class KestrixException : public std::exception {
  public:
    int status() const { return _status; }
    const QString& message() const { return _message; }
    // The concrete class name, e.g. "KestrixBusyException".
    const char* className() const { return _className; }
    QString toString() const { return QString::fromStdString(_text); }
    const char* what() const noexcept override { return _text.c_str(); }

  protected:
    KestrixException(const char* className, int status, QString message);

  private:
    const char* _className;
    int _status;
    QString _message;
    std::string _text;
};

#define KESTRIX_STATUS_EXCEPTION(Name, Status)                                                  \
    class Name : public KestrixException {                                                      \
      public:                                                                                   \
        static constexpr int kStatus = Status;                                                  \
        explicit Name(QString message) : KestrixException(#Name, Status, std::move(message)) {} \
    };

KESTRIX_STATUS_EXCEPTION(KestrixInvalidArgumentException, 1)
KESTRIX_STATUS_EXCEPTION(KestrixNotConnectedException, 2)
KESTRIX_STATUS_EXCEPTION(KestrixTimeoutException, 3)
KESTRIX_STATUS_EXCEPTION(KestrixUnsupportedException, 4)
KESTRIX_STATUS_EXCEPTION(KestrixBusyException, 5)
KESTRIX_STATUS_EXCEPTION(KestrixBufferTooSmallException, 6)
KESTRIX_STATUS_EXCEPTION(KestrixInvalidStateException, 7)
KESTRIX_STATUS_EXCEPTION(KestrixCanceledException, 8)
KESTRIX_STATUS_EXCEPTION(KestrixNoMemoryException, 9)

#undef KESTRIX_STATUS_EXCEPTION

// Any status without a class of its own; 10 is the binding's own internal errors.
class KestrixInternalException : public KestrixException {
  public:
    static constexpr int kBindingStatus = 10;
    explicit KestrixInternalException(QString message, int status = kBindingStatus)
        : KestrixException("KestrixInternalException", status, std::move(message)) {}
};

// The exception for a non-zero status, ready to throw (std::rethrow_exception) or to hand on
// as a stream error.
std::exception_ptr exceptionForStatus(int status, QString message);
[[noreturn]] void throwForStatus(int status, QString message);

// The native library could not be opened. `cause` is the platform's error text.
// Text form: "KestrixLibraryLoadException(library: <library>, cause: <cause>)".
class KestrixLibraryLoadException : public std::exception {
  public:
    KestrixLibraryLoadException(QString library, QString cause);
    const QString& library() const { return _library; }
    const QString& cause() const { return _cause; }
    QString toString() const { return QString::fromStdString(_text); }
    const char* what() const noexcept override { return _text.c_str(); }

  private:
    QString _library;
    QString _cause;
    std::string _text;
};

// The library reports an ABI major this build cannot use.
// Text form: "KestrixAbiMismatchException(library ABI M.m, required M.m)".
class KestrixAbiMismatchException : public std::exception {
  public:
    KestrixAbiMismatchException(int libraryMajor, int libraryMinor, int requiredMajor, int requiredMinor);
    int libraryMajor() const { return _libraryMajor; }
    int libraryMinor() const { return _libraryMinor; }
    int requiredMajor() const { return _requiredMajor; }
    int requiredMinor() const { return _requiredMinor; }
    QString toString() const { return QString::fromStdString(_text); }
    const char* what() const noexcept override { return _text.c_str(); }

  private:
    int _libraryMajor;
    int _libraryMinor;
    int _requiredMajor;
    int _requiredMinor;
    std::string _text;
};

}  // namespace kestrix
