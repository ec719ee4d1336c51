#include "ai/diagnosis/ai_diagnosis_image_file.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace kestrix {

DiagnosisImageExists::DiagnosisImageExists(const QString& path)
    : std::runtime_error(("File exists: " + path).toStdString()), path(path) {}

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

std::exception_ptr writeImage(const QString& path, bool mustBeNew, const QByteArray& bytes) {
    try {
        if (mustBeNew && QFileInfo::exists(path)) throw DiagnosisImageExists(path);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error(("Cannot write " + path + ": " + file.errorString()).toStdString());
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

QCoro::Task<bool> saveDiagnosisImage(QByteArray bytes, QString suggestedName, ChooseImagePath choose) {
    std::optional<QString> chosen = choose(suggestedName);
    if (!chosen) co_return false;
    QString path = *chosen;
    const bool extended = !path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    if (extended) path += QStringLiteral(".png");
    const std::exception_ptr error =
        co_await QtConcurrent::run([path, extended, bytes] { return writeImage(path, extended, bytes); });
    if (error) std::rethrow_exception(error);
    co_return true;
}

}  // namespace kestrix
