#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class QWidget;

namespace kestrix {

// How a picture save ended. exists: the chosen name, once ".png" was added, names a file
// that exists, and nothing was written.
enum class DiagnosisImageSave {
    written,
    cancelled,
    exists,
    failed,
};

// "ai-analysis-20260303-140509.png" for 2026-03-03 14:05:09.
QString diagnosisImageName(const QDateTime& time);

// Asks where to save (none: cancelled), given the suggested name.
using ChooseImagePath = std::function<std::optional<QString>(const QString& suggestedName)>;
// The platform's save dialog with the one type "PNG image (*.png)".
ChooseImagePath platformImagePathChooser(QWidget* parent);

// A chosen path without ".png" (any case) gets it, and then must not exist yet; a path the
// operator chose with the extension is overwritten. The write runs on a worker.
QCoro::Task<DiagnosisImageSave> saveDiagnosisImage(QByteArray bytes, QString suggestedName, ChooseImagePath choose);

}  // namespace kestrix
