#pragma once

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace kestrix {

// True when the bytes decode as a whole image (a captive portal's page or a cut-off download do
// not). Decodes off the event loop.
QCoro::Task<bool> tileBytesDecode(QByteArray bytes);

// True when the bytes begin like an image of a format we read; cheap, on the calling thread.
bool tileBytesLookLikeImage(const QByteArray& bytes);

}  // namespace kestrix
