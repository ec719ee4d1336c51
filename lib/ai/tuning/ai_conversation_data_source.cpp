/*
 * Keeps each conversation as one file and does the blocking file work on worker threads. The
 * calling coroutine asks for the root and checks the id, so a worker gets a finished path. Reads
 * and header scans go through startOnWorker, while writes and deletes queue on the single-threaded
 * _writes pool. A read therefore does not wait for queued writes: await the write first if the
 * read must see it. The helper functions report errors by throwing.
 */
#include "ai/tuning/ai_conversation_data_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

#include "core/worker_task.h"

namespace kestrix {

namespace {

const QString kExtension = QStringLiteral(".aiconv");

// The path of an id's file, after the id has passed the rule.
QString fileOf(const QString& root, const QString& id) {
    if (!AiConversationDataSource::isSafeId(id))
        throw std::invalid_argument("Invalid argument (id): not a safe file name: \"" + id.toStdString() + "\"");
    return QDir(root).filePath(id + kExtension);
}

bool isUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of keeping it pending for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so hasError() tells nothing before it.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

std::runtime_error fileError(const char* what, const QString& path, const QString& reason) {
    return std::runtime_error(std::string(what) + " " + path.toStdString() + ": " + reason.toStdString());
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) throw fileError("Cannot open", path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw fileError("Cannot read", path, file.errorString());
    if (!isUtf8(bytes)) throw fileError("Cannot read", path, QStringLiteral("not valid UTF-8"));
    return bytes;
}

void writeFile(const QString& path, const QByteArray& text) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) throw fileError("Cannot create folder", folder, QStringLiteral("mkpath failed"));
    // Written beside the file, flushed to disk, then renamed over it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw fileError("Cannot write", path, file.errorString());
    // A short write skips commit(), and without a commit QSaveFile drops its temporary file and
    // leaves the old file in place.
    if (file.write(text) != text.size() || !file.commit()) throw fileError("Cannot write", path, file.errorString());
}

void removeFile(const QString& path) {
    QFile file(path);
    if (file.exists() && !file.remove()) throw fileError("Cannot delete", path, file.errorString());
}

// The first line, read in small pieces; none when the file is empty, unreadable or not UTF-8.
std::optional<QByteArray> firstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray line;
    while (!file.atEnd()) {
        const QByteArray piece = file.read(4096);
        if (piece.isEmpty()) break;
        // The nearer line end wins, and -1 means there is none in this piece. For "ab\r\ncd" lf is
        // 3 and cr is 2, so the line is "ab". With the first line end at offset 5000, the first
        // piece adds 4096 bytes and the second adds 904.
        const qsizetype end = [&] {
            const qsizetype lf = piece.indexOf('\n');
            const qsizetype cr = piece.indexOf('\r');
            if (lf < 0) return cr;
            if (cr < 0) return lf;
            return std::min(lf, cr);
        }();
        if (end >= 0) {
            line += piece.left(end);
            break;
        }
        line += piece;
    }
    // UTF-8 is checked on the joined line, as a character may be split between two pieces. A file
    // that begins with a line end gives an empty line, not none.
    if (file.error() != QFileDevice::NoError || file.size() == 0 || !isUtf8(line)) return std::nullopt;
    return line;
}

std::vector<std::pair<QString, QByteArray>> headersIn(const QString& root) {
    std::vector<std::pair<QString, QByteArray>> headers;
    QDir dir(root);
    if (!dir.exists()) return headers;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (!name.endsWith(kExtension, Qt::CaseSensitive)) continue;
        if (auto line = firstLine(entry.filePath())) headers.emplace_back(name.chopped(kExtension.size()), *line);
    }
    return headers;
}

}  // namespace

AiConversationDataSource::AiConversationDataSource(RootProvider root)
    : _root(std::move(root)), _writes(std::make_unique<QThreadPool>()) {
    // A second thread would let two saves of one id overtake each other, and the older text could
    // end up on disk.
    _writes->setMaxThreadCount(1);
}

// Blocks until the queued jobs have run, so a save issued just before destruction still gets its
// turn.
AiConversationDataSource::~AiConversationDataSource() { _writes->waitForDone(); }

AiConversationDataSource::RootProvider AiConversationDataSource::defaultRoot() {
    // The folder is looked up at each call of the provider, not when the data source is built.
    return [] {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .filePath(QStringLiteral("ai_conversations"));
    };
}

bool AiConversationDataSource::isSafeId(const QString& id) {
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return rule.match(id).hasMatch();
}

QCoro::Task<std::optional<QByteArray>> AiConversationDataSource::read(QString id) {
    const QString path = fileOf(_root(), id);
    auto work = startOnWorker([path] { return readFile(path); });
    co_return co_await awaitWorker(std::move(work));
}

QCoro::Task<void> AiConversationDataSource::write(QString id, QByteArray text) {
    return writeFrom(std::move(id), [text] { return text; });
}

QCoro::Task<void> AiConversationDataSource::writeFrom(QString id, std::function<QByteArray()> produce) {
    const QString path = fileOf(_root(), id);
    // The job holds copies and not this. Errors return as text because QtConcurrent carries only
    // QException types across threads intact; the awaiting side throws them again as
    // std::runtime_error.
    QFuture<std::string> done = QtConcurrent::run(_writes.get(), [path, produce]() -> std::string {
        try {
            // produce() runs before writeFile() touches the disk, so the existing file is
            // unchanged if it throws.
            writeFile(path, produce());
            return {};
        } catch (const std::exception& error) {
            return error.what();
        }
    });
    const std::string error = co_await done;
    if (!error.empty()) throw std::runtime_error(error);
}

QCoro::Task<void> AiConversationDataSource::remove(QString id) {
    const QString path = fileOf(_root(), id);
    QFuture<std::string> done = QtConcurrent::run(_writes.get(), [path]() -> std::string {
        try {
            removeFile(path);
            return {};
        } catch (const std::exception& error) {
            return error.what();
        }
    });
    const std::string error = co_await done;
    if (!error.empty()) throw std::runtime_error(error);
}

QCoro::Task<std::vector<std::pair<QString, QByteArray>>> AiConversationDataSource::readHeaders() {
    const QString root = _root();
    auto work = startOnWorker([root] { return headersIn(root); });
    co_return co_await awaitWorker(std::move(work));
}

}  // namespace kestrix
