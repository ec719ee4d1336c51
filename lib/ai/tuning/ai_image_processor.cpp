/*
 * Decides whether picture bytes can go out as they are, and otherwise decodes, shrinks and encodes
 * them again. prepareSync takes the cheap checks first: the format from the content, the size from
 * the header, then the pixels. Refusals leave through refuse() as AiImageException; prepare runs
 * the same work on a worker and throws a refusal again in the awaiting coroutine. No picture data
 * is kept between calls.
 */
#include "ai/tuning/ai_image_processor.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <variant>

#include "core/worker_task.h"

namespace kestrix {

namespace {

// The formats a picture may arrive in, as the image reader names them, with what the service
// is told (none: always encoded again).
struct KnownFormat {
    const char* name;
    const char* mediaType;
};
constexpr KnownFormat kKnownFormats[] = {
    {"jpeg", "image/jpeg"}, {"png", "image/png"}, {"gif", "image/gif"},
    {"webp", "image/webp"}, {"bmp", nullptr},     {"tiff", nullptr},
};

const KnownFormat* knownFormat(const QByteArray& name) {
    for (const KnownFormat& format : kKnownFormats) {
        if (name == format.name) return &format;
    }
    return nullptr;
}

// Being noreturn, it lets callers use a pointer right after their null check. Messages must be
// Latin-1.
[[noreturn]] void refuse(const char* message, AiAssistantFailureKind kind) {
    throw AiImageException(QString::fromLatin1(message), kind);
}

// A negative quality leaves the writer's default. A failed write throws a plain runtime_error,
// which the AiImageException handler in prepare does not catch.
QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image)) throw std::runtime_error("Encoding the picture failed: " + writer.errorString().toStdString());
    return bytes;
}

// Over opaque white, so transparent parts do not turn black in a JPEG.
QImage flattened(const QImage& image) {
    if (!image.hasAlphaChannel()) return image;
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

// Fits the longer edge to the limit and rounds the other: 4000 x 3000 becomes 1568 x 1176. The
// floor of 1 keeps very thin pictures valid: 10000 x 2 would otherwise round to a height of 0.
QSize scaledSize(QSize size, int longest) {
    if (std::max(size.width(), size.height()) <= longest) return size;
    const auto scale = [&](int edge, int other) {
        return std::max(1, static_cast<int>(std::lround(static_cast<double>(edge) * longest / other)));
    };
    if (size.width() < size.height()) return {scale(size.width(), size.height()), longest};
    return {longest, scale(size.height(), size.width())};
}

}  // namespace

AiImageException::AiImageException(QString message, AiAssistantFailureKind kind)
    : std::runtime_error(message.toStdString()), _message(std::move(message)), _kind(kind) {}

QString AiImageException::toString() const {
    return QStringLiteral("AiImageException(AiAssistantFailureKind.") + aiAssistantFailureKindName(_kind) +
           QStringLiteral("): ") + _message;
}

AiImage AiImageProcessor::prepareSync(const QString& name, const QByteArray& bytes) {
    // QBuffer needs a non-const array; this copy shares the bytes until one side is written to.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Only the formats we take; a text that some other reader would accept is not a picture.
    const KnownFormat* format = bytes.isEmpty() || !reader.canRead() ? nullptr : knownFormat(reader.format());
    if (!format) refuse("Not a picture", AiAssistantFailureKind::unsupportedImage);

    // The header's size, read without decoding anything.
    const QSize size = reader.size();
    // All conditions must hold to skip decoding. A size the header does not give fails here and
    // goes on to the full decode, as do bmp and tiff, which have no media type.
    if (format->mediaType && size.width() > 0 && size.height() > 0 &&
        std::max(size.width(), size.height()) <= kLongestEdge && bytes.size() <= kSizeLimit)
        return AiImage{name, QString::fromLatin1(format->mediaType), bytes, size.width(), size.height()};

    // A small file can claim a huge picture; refuse it before its pixels are allocated.
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kPixelLimit)
        refuse(kAiPictureTooManyPixels, AiAssistantFailureKind::imageTooLarge);
    // The limit is in megabytes at 4 bytes per pixel: 200,000,000 / 1,048,576 gives 190, plus 1
    // for the lost fraction. It also bounds pictures whose header gave no size.
    reader.setAllocationLimit(static_cast<int>(kPixelLimit * 4 / (1024 * 1024)) + 1);

    // One read gives one frame, so an animated picture that gets this far becomes a still.
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        refuse("Cannot decode the picture", AiAssistantFailureKind::unsupportedImage);

    const QSize target = scaledSize(image.size(), kLongestEdge);
    // The target already has the right proportions; letting Qt keep the ratio could change the
    // rounded edge.
    if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QString mediaType = QStringLiteral("image/jpeg");
    QByteArray out;
    // PNG keeps transparency and sharp edges, but only up to kPngLimit. A larger result is encoded
    // again as JPEG over white, and the first output is dropped.
    if (qstrcmp(format->name, "png") == 0 || image.hasAlphaChannel()) {
        out = encoded(image, "png");
        if (out.size() <= kPngLimit) {
            mediaType = QStringLiteral("image/png");
        } else {
            out = encoded(flattened(image), "jpeg", kJpegQuality);
        }
    } else {
        out = encoded(image, "jpeg", kJpegQuality);
    }
    if (out.size() > kSizeLimit) refuse("Still over 5 MB after scaling", AiAssistantFailureKind::imageTooLarge);
    return AiImage{name, mediaType, out, image.width(), image.height()};
}

QCoro::Task<AiImage> AiImageProcessor::prepare(QString name, QByteArray bytes) const {
    auto work = startOnWorker([name, bytes] {
        // The worker hands back only text; keep the kind by carrying the picture or the
        // exception across.
        try {
            return std::variant<AiImage, AiImageException>(prepareSync(name, bytes));
        } catch (const AiImageException& e) {
            return std::variant<AiImage, AiImageException>(e);
        }
    });
    std::variant<AiImage, AiImageException> outcome = co_await awaitWorker(std::move(work));
    // Thrown here, after the await, so the caller sees the exception with its kind.
    if (auto* error = std::get_if<AiImageException>(&outcome)) throw *error;
    co_return std::get<AiImage>(std::move(outcome));
}

}  // namespace kestrix
