#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ai/tuning/ai_image.h"

class QWidget;
class QMimeData;

namespace kestrix {

// The name of a pasted picture.
inline const QString kPastedImageName = QStringLiteral("貼上的圖片");

// Whether a file name ends in one of the picture extensions (jpg, jpeg, png, gif, webp, bmp,
// tif, tiff; any case).
bool isAiImageFileName(const QString& name);

// Reads the files whose names carry a picture extension, in order; others are skipped without
// a word. A file that cannot be read, or is over the read limit, gives empty bytes (it fails
// preparation later). The reading runs on a worker.
QCoro::Task<std::vector<AiImageInput>> readAiImageFiles(QStringList paths);

// Files dropped on the dialog.
QCoro::Task<std::vector<AiImageInput>> readDroppedImages(QList<QUrl> urls);

// The clipboard's picture ("貼上的圖片", as PNG), else its picture files; empty when it holds
// neither.
QCoro::Task<std::vector<AiImageInput>> readClipboardImages();
// The same from given clipboard contents, which are read before this returns.
QCoro::Task<std::vector<AiImageInput>> readMimeImages(const QMimeData* data);

// The open-files dialog with the group "圖片"; empty when cancelled.
QCoro::Task<std::vector<AiImageInput>> pickAiImages(QWidget* parent);

}  // namespace kestrix
