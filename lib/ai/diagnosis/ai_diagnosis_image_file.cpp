/*
 * Saves a PNG under a path the operator picks. The chooser yields a path or nothing, the coroutine
 * adds the extension where it lacks, and the blocking write runs on Qt's global thread pool while
 * the coroutine waits for its result. The bytes are passed by value, so they outlive the caller's
 * copy.
 */
#include "ai/diagnosis/ai_diagnosis_image_file.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrix {

QString diagnosisImageName(const QDateTime& time) {
    return QStringLiteral("ai-analysis-") + time.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".png");
}

ChooseImagePath platformImagePathChooser(QWidget* parent) {
    return [parent](const QString& suggestedName) -> std::optional<QString> {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
        const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("存成圖片"),
                                                          QDir(folder).filePath(suggestedName),
                                                          QStringLiteral("PNG image (*.png)"));
        if (path.isEmpty()) return std::nullopt;
        return path;
    };
}

namespace {

DiagnosisImageSave writeImage(const QString& path, bool mustBeNew, const QByteArray& bytes) {
    if (mustBeNew && QFileInfo::exists(path)) return DiagnosisImageSave::exists;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that commit() renames onto the path, so a failed or
    // short write leaves a file already there as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return DiagnosisImageSave::failed;
    return DiagnosisImageSave::written;
}

}  // namespace

QCoro::Task<DiagnosisImageSave> saveDiagnosisImage(QByteArray bytes, QString suggestedName, ChooseImagePath choose) {
    std::optional<QString> chosen = choose(suggestedName);
    if (!chosen) co_return DiagnosisImageSave::cancelled;
    QString path = *chosen;
    // "flight" becomes "flight.png", a name the dialog did not ask about, so extended is passed on
    // as mustBeNew; "flight.PNG" stays and replaces the file.
    const bool extended = !path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    if (extended) path += QStringLiteral(".png");
    QFuture<DiagnosisImageSave> writing = QtConcurrent::run(&writeImage, path, extended, bytes);
    co_return co_await writing;
}

}  // namespace kestrix
