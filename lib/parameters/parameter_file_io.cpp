/*
 * Moves parameter files between disk and text, with the file dialogs in front. Opening goes from
 * the dialog to a worker that reads, limits and decodes the file; saving goes from the dialog
 * through the path rule to a worker that writes it. The blocking functions report problems by
 * throwing, and the coroutines pass these on to whoever awaits them, while a cancelled dialog is
 * an ordinary result.
 */
#include "parameters/parameter_file_io.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStringDecoder>

#include "core/worker_task.h"

namespace kestrix {

namespace {

const QString kFilter = QStringLiteral("Parameter file (*.params *.param *.parm *.txt)");

std::runtime_error fileError(const QString& reason) { return std::runtime_error(reason.toStdString()); }

}  // namespace

QString readParameterFileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw fileError(file.errorString());
    if (file.size() > kMaxParameterFileBytes) throw ParameterFileTooLarge();
    // Reads one byte past the limit so a file that grew meanwhile is still refused.
    const QByteArray bytes = file.read(kMaxParameterFileBytes + 1);
    // read() returns whatever it got before an error, so the error state must be checked or a
    // partial file would pass as complete.
    if (file.error() != QFileDevice::NoError) throw fileError(file.errorString());
    if (bytes.size() > kMaxParameterFileBytes) throw ParameterFileTooLarge();
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The conversion to QString is what runs the decoder, so hasError() means something only after
    // this line.
    QString text = decoder(bytes);
    if (decoder.hasError()) throw fileError(QStringLiteral("not UTF-8 text"));
    return text;
}

QString parameterFileSavePath(const QString& chosen) {
    // "a.PARAMS" is kept as it is, while "a.parm" becomes "a.parm.params".
    if (chosen.toLower().endsWith(QStringLiteral(".params"))) return chosen;
    const QString path = chosen + QStringLiteral(".params");
    // The save dialog could only ask about replacing the name the operator chose, not this
    // extended one, so an existing file is refused here.
    if (QFileInfo::exists(path)) throw ParameterFileExists();
    return path;
}

void writeParameterFileText(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw fileError(file.errorString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        // The reason is copied before cancelWriting(), which acts on the same file object.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw fileError(reason);
    }
    // commit() flushes to disk and renames the temporary file over the target.
    if (!file.commit()) throw fileError(file.errorString());
}

QCoro::Task<std::optional<QString>> openParameterFile(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), kFilter);
    if (path.isEmpty()) co_return std::nullopt;
    auto future = startOnWorker([path] { return readParameterFileText(path); });
    WorkerOutcome<QString> outcome = co_await future;
    if (!outcome.value) {
        // The worker returns only the text, so the size check is repeated here to keep its type.
        if (QFileInfo(path).size() > kMaxParameterFileBytes) throw ParameterFileTooLarge();
        throw fileError(QString::fromStdString(outcome.error));
    }
    co_return std::move(*outcome.value);
}

QCoro::Task<bool> saveParameterFile(QWidget* parent, QString text, QString suggestedName) {
    const QString chosen = QFileDialog::getSaveFileName(parent, QString(), suggestedName, kFilter);
    if (chosen.isEmpty()) co_return false;
    // Settled before the worker starts, so ParameterFileExists reaches the caller with its own
    // type and nothing has been written yet.
    const QString path = parameterFileSavePath(chosen);
    auto future = startOnWorker([path, text] {
        writeParameterFileText(path, text);
        return true;
    });
    auto task = awaitWorker(std::move(future));
    const bool written = co_await std::move(task);
    co_return written;
}

}  // namespace kestrix
