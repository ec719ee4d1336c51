#pragma once

#include <QString>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace kestrix {

enum class FailureKind {
    NativeUnavailable,
    UnknownNative,
    Link,
    InvalidInput,
    Unsupported,
    Timeout,
    CommandRejected,
    CommandDispatch,
    CommandTargetMismatch,
    ParameterMismatch,
    MapPack,
    AiAssistant,
    Update,
    ParameterMetadata,
    UnrepresentableMission,
    Tile,
    VideoStream,
};

// The one error value of the application layer. Immutable; two failures are equal when they
// are of the same kind and every field is equal (a cause by its own value). Fields a kind does
// not carry stay at their defaults.
struct Failure {
    FailureKind kind = FailureKind::UnknownNative;
    QString message;

    // CommandRejected: reason, systemId, serial. CommandDispatch: cause, systemId, serial.
    // CommandTargetMismatch: systemId, serial.
    QString reason;
    int systemId = 0;
    int serial = 0;
    std::shared_ptr<const Failure> cause;

    // ParameterMismatch.
    QString parameter;
    double requested = 0.0;
    double readBack = 0.0;

    // MapPack: path and detail. AiAssistant: detail, retryAfter, category. Update: detail.
    // detail holds the subsystem's own kind enum as its number.
    QString path;
    int detail = 0;
    std::optional<std::chrono::milliseconds> retryAfter;
    std::optional<QString> category;

    bool operator==(const Failure& other) const;

    template <typename E>
    E detailAs() const {
        return static_cast<E>(detail);
    }

    static Failure nativeUnavailable(QString message) {
        return make(FailureKind::NativeUnavailable, std::move(message));
    }
    static Failure unknownNative(QString message) {
        return make(FailureKind::UnknownNative, std::move(message));
    }
    static Failure link(QString message) { return make(FailureKind::Link, std::move(message)); }
    static Failure invalidInput(QString message) {
        return make(FailureKind::InvalidInput, std::move(message));
    }
    static Failure unsupported(QString message) { return make(FailureKind::Unsupported, std::move(message)); }
    static Failure timeout(QString message) { return make(FailureKind::Timeout, std::move(message)); }
    static Failure parameterMetadata(QString message) {
        return make(FailureKind::ParameterMetadata, std::move(message));
    }
    static Failure unrepresentableMission(QString message) {
        return make(FailureKind::UnrepresentableMission, std::move(message));
    }
    static Failure tile(QString message) { return make(FailureKind::Tile, std::move(message)); }
    static Failure videoStream(QString message) { return make(FailureKind::VideoStream, std::move(message)); }

    static Failure commandRejected(QString message, QString reason, int systemId, int serial);
    static Failure commandDispatch(const Failure& cause, int systemId, int serial);
    static Failure commandTargetMismatch(QString message, int systemId, int serial);
    static Failure parameterMismatch(QString message, QString parameter, double requested, double readBack);
    template <typename E>
    static Failure mapPack(QString message, QString path, E kind) {
        Failure f = make(FailureKind::MapPack, std::move(message));
        f.path = std::move(path);
        f.detail = static_cast<int>(kind);
        return f;
    }
    template <typename E>
    static Failure aiAssistant(QString message, E kind,
                               std::optional<std::chrono::milliseconds> retryAfter = {},
                               std::optional<QString> category = {}) {
        Failure f = make(FailureKind::AiAssistant, std::move(message));
        f.detail = static_cast<int>(kind);
        f.retryAfter = retryAfter;
        f.category = std::move(category);
        return f;
    }
    template <typename E>
    static Failure update(QString message, E kind) {
        Failure f = make(FailureKind::Update, std::move(message));
        f.detail = static_cast<int>(kind);
        return f;
    }

  private:
    static Failure make(FailureKind kind, QString message) {
        Failure f;
        f.kind = kind;
        f.message = std::move(message);
        return f;
    }
};

// The kind's name, for logs and test output.
const char* failureKindName(FailureKind kind);

// What a failed stream or task handed over, as a Failure: a Failure as it is, anything else as an
// unknown native failure carrying its text.
Failure failureOf(const std::exception_ptr& error);

}  // namespace kestrix
