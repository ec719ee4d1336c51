/*
 * Offers two tests of image bytes: a full decode on a worker thread that the caller awaits, and a
 * quick probe through QImageReader that decodes no pixels.
 */
#include "maps/tile_image_check.h"

#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrix {

QCoro::Task<bool> tileBytesDecode(QByteArray bytes) {
    auto decode = [data = std::move(bytes)] { return !QImage::fromData(data).isNull(); };
    co_return co_await QtConcurrent::run(std::move(decode));
}

bool tileBytesLookLikeImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead();
}

}  // namespace kestrix
