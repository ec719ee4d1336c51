#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "ai/client/ai_assistant_failure.h"
#include "ai/tuning/ai_image.h"

namespace kestrix {

// Why a picture cannot be sent: kind unsupportedImage or imageTooLarge.
class AiImageException : public std::runtime_error {
  public:
    AiImageException(QString message, AiAssistantFailureKind kind);
    const QString& message() const { return _message; }
    AiAssistantFailureKind kind() const { return _kind; }
    // "AiImageException(AiAssistantFailureKind.unsupportedImage): Not a picture".
    QString toString() const;

  private:
    QString _message;
    AiAssistantFailureKind _kind;
};

// Turns raw pictures into what the service accepts. A picture that already fits is passed on
// byte for byte; any other is decoded, scaled down to 1568 pixels on its longer edge and
// encoded again as PNG or JPEG. Stateless; one instance serves everyone.
class AiImageProcessor {
  public:
    static constexpr qint64 kReadLimit = 52'428'800;
    static constexpr int kLongestEdge = 1568;
    static constexpr qint64 kSizeLimit = 5'242'880;
    static constexpr qint64 kPngLimit = 1'572'864;
    static constexpr int kJpegQuality = 85;
    // Pictures with more pixels than this are refused from their header, before decoding.
    static constexpr qint64 kPixelLimit = 50'000'000;

    // prepareSync on a short-lived worker; throws AiImageException.
    QCoro::Task<AiImage> prepare(QString name, QByteArray bytes) const;
    // The work itself; throws AiImageException. Safe on any thread.
    static AiImage prepareSync(const QString& name, const QByteArray& bytes);
};

}  // namespace kestrix
