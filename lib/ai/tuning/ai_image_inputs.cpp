/*
 * Collects pictures from file paths, dropped URLs, the clipboard or a file dialog and returns them
 * as named bytes. File sources end in readAiImageFiles(), which keeps names with a picture
 * extension and reads them on a worker. Pasted data is tried in a fixed order: PNG bytes, then a
 * bitmap encoded to PNG on a worker, then copied files. Clipboard, mime data and dialog are used
 * on the calling thread before any waiting begins.
 */
#include "ai/tuning/ai_image_inputs.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "ai/tuning/ai_image_processor.h"
#include "core/worker_task.h"

namespace kestrix {

namespace {

const QStringList& extensions() {
    static const QStringList list = {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("bmp"),
                                     QStringLiteral("tif"),  QStringLiteral("tiff")};
    return list;
}

// The name as the operator knows it: the last part of the path.
QString fileNameOf(const QString& path) {
    // Both separators count on every platform. With neither present the larger index is -1, so
    // mid(0) returns the whole text.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Never more than the read limit is loaded; a larger or unreadable file gives empty bytes.
std::vector<AiImageInput> readFiles(const QStringList& paths) {
    std::vector<AiImageInput> inputs;
    for (const QString& path : paths) {
        AiImageInput input{fileNameOf(path), {}};
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() <= AiImageProcessor::kReadLimit) {
            // Asks for one byte over the limit because the file may have grown since its size was
            // checked; getting that byte shows it is too large.
            input.bytes = file.read(AiImageProcessor::kReadLimit + 1);
            if (input.bytes.size() > AiImageProcessor::kReadLimit || file.error() != QFileDevice::NoError)
                input.bytes.clear();
        }
        // A failed file keeps its place with empty bytes, so the caller can still name it.
        inputs.push_back(std::move(input));
    }
    return inputs;
}

QStringList imagePaths(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (isAiImageFileName(fileNameOf(path))) paths << path;
    }
    return paths;
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QCoro::Task<std::vector<AiImageInput>> pasted(QByteArray encoded, QImage image, QList<QUrl> urls) {
    if (encoded.isEmpty() && !image.isNull()) {
        auto work = startOnWorker([image] { return pngOf(image); });
        encoded = co_await awaitWorker(std::move(work));
    }
    // A paste with picture data gives a single input under the fixed name. If there was none, or
    // encoding gave no bytes, the copied files are tried.
    if (!encoded.isEmpty()) co_return std::vector<AiImageInput>{AiImageInput{kPastedImageName, encoded}};
    co_return co_await readAiImageFiles(imagePaths(urls));
}

}  // namespace

bool isAiImageFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension is compared in lower case, so "photo.JPG" passes; a name without a dot does
    // not.
    if (dot < 0) return false;
    return extensions().contains(name.mid(dot + 1).toLower());
}

QCoro::Task<std::vector<AiImageInput>> readAiImageFiles(QStringList paths) {
    QStringList kept;
    for (const QString& path : paths) {
        if (isAiImageFileName(fileNameOf(path))) kept << path;
    }
    if (kept.isEmpty()) co_return std::vector<AiImageInput>{};
    auto work = startOnWorker([kept] { return readFiles(kept); });
    co_return co_await awaitWorker(std::move(work));
}

QCoro::Task<std::vector<AiImageInput>> readDroppedImages(QList<QUrl> urls) { return readAiImageFiles(imagePaths(urls)); }

// Not a coroutine itself: everything is copied out of data before the task can wait, so data need
// not outlive the call.
QCoro::Task<std::vector<AiImageInput>> readMimeImages(const QMimeData* data) {
    if (!data) return pasted({}, {}, {});
    // A picture copied as PNG is taken as it is; any other picture is encoded as PNG.
    QByteArray encoded = data->hasFormat(QStringLiteral("image/png")) ? data->data(QStringLiteral("image/png")) : QByteArray();
    // The bitmap is fetched only when no PNG bytes were found, which spares a needless conversion.
    QImage image = encoded.isEmpty() && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    return pasted(std::move(encoded), std::move(image), data->hasUrls() ? data->urls() : QList<QUrl>{});
}

QCoro::Task<std::vector<AiImageInput>> readClipboardImages() {
    return readMimeImages(QGuiApplication::clipboard()->mimeData());
}

QCoro::Task<std::vector<AiImageInput>> pickAiImages(QWidget* parent) {
    // Blocks until the dialog closes. Cancelling gives no paths and so an empty result.
    const QStringList paths = QFileDialog::getOpenFileNames(
        parent, QString(), QString(),
        QStringLiteral("圖片 (*.jpg *.jpeg *.png *.gif *.webp *.bmp *.tif *.tiff)"));
    return readAiImageFiles(paths);
}

}  // namespace kestrix
