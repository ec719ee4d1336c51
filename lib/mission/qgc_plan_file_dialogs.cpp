/*
 * Lets the operator pick a plan file, then loads or saves it on a worker thread while the calling
 * coroutine is suspended. The file picker comes first, and an empty path from it means cancelled
 * and ends the coroutine early. The workers catch whatever is thrown and hand it back as an
 * exception_ptr, which the coroutine rethrows after its co_await, so callers see the original
 * exception type.
 */
#include "mission/qgc_plan_file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <exception>

#include <qcoro/qcorofuture.h>

#include "mission/qgc_plan_codec.h"
#include "mission/qgc_plan_file.h"

namespace kestrix {

namespace {

QString planFilter() { return QStringLiteral("QGroundControl plan (*.plan)"); }

// Plan files live with the user's documents, not in whatever folder the program started from.
QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // || binds tighter than ?:, so the home folder is used both when no documents location is
    // known and when that folder does not exist.
    return documents.isEmpty() || !QDir(documents).exists() ? QDir::homePath() : documents;
}

struct ReadOutcome {
    MissionPlan plan;
    std::exception_ptr error;
};

// The workers are built in plain functions: a lambda written inside a coroutine body does
// not reliably keep its captures under g++ 12.
QFuture<ReadOutcome> readInBackground(QString path) {
    return QtConcurrent::run([path] {
        ReadOutcome outcome;
        try {
            outcome.plan = missionPlanFromQgcPlan(readQgcPlanText(path));
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
}

QFuture<std::exception_ptr> writeInBackground(QString path, QString text,
                                              std::chrono::system_clock::time_point now) {
    return QtConcurrent::run([path, text, now]() -> std::exception_ptr {
        try {
            writeQgcPlanAtomically(path, text, now);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    });
}

}  // namespace

// The path is taken by value because the coroutine outlives the call expression: a reference could
// dangle once it suspends.
QCoro::Task<MissionPlan> readQgcPlanFileInBackground(QString path) {
    ReadOutcome outcome = co_await readInBackground(std::move(path));
    if (outcome.error) std::rethrow_exception(outcome.error);
    // outcome.plan is a member, not a whole local variable, so without std::move it would be
    // copied.
    co_return std::move(outcome.plan);
}

QCoro::Task<std::optional<MissionPlan>> openQgcPlanFile(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(parent, QString(), documentsFolder(), planFilter());
    if (path.isEmpty()) co_return std::nullopt;
    MissionPlan plan = co_await readQgcPlanFileInBackground(path);
    co_return std::optional<MissionPlan>(std::move(plan));
}

QCoro::Task<bool> saveQgcPlanFile(QWidget* parent, QString text) {
    const QString path =
        QFileDialog::getSaveFileName(parent, QString(), QDir(documentsFolder()).filePath(QStringLiteral("mission.plan")), planFilter());
    if (path.isEmpty()) co_return false;
    const std::exception_ptr error = co_await writeInBackground(path, std::move(text), std::chrono::system_clock::now());
    if (error) std::rethrow_exception(error);
    co_return true;
}

}  // namespace kestrix
