/*
 * Exercises plan files on a real disk: the size limit and UTF-8 check on reading, the added
 * extension, replacement through a temporary file, and the open and save dialogs. The fixture
 * gives each test its own directory, whose listing shows whether a failed write left anything
 * behind. Dialog tests first arm a timer and then block in QCoro::waitFor, whose event loop lets
 * the timer find and answer the dialog. That order matters, and a QApplication has to exist.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <exception>
#include <filesystem>
#include <functional>

#include <qcoro/qcorotask.h>
#include <sys/resource.h>

#include "mission/qgc_plan_codec.h"
#include "mission/qgc_plan_file.h"
#include "mission/qgc_plan_file_dialogs.h"
#include "printers.h"

using namespace kestrix;

namespace {

class QgcPlanFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // A failed ASSERT leaves just this helper, so the calling test carries on. The bytes are
    // flushed and the file closed when file goes out of scope.
    void writeFile(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray contentOf(const QString& name) const {
        QFile file(path(name));
        // The marker keeps a file that cannot be opened distinct from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
    }
    QStringList entries() const {
        // Hidden entries are listed so that a leftover temporary file shows up even with a leading
        // dot; sorting gives the comparisons a fixed order.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir;
};

// Limits the size of files this process may write, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &_saved);
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored the write fails with an error instead, so this comes before the limit is
        // lowered.
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _saved;
        // Only the soft limit drops; an unprivileged process could not raise the hard limit again
        // in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back first, so no write can meet it with the old signal action in force.
        setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _oldHandler);
    }

private:
    rlimit _saved{};
    void (*_oldHandler)(int) = nullptr;
};

// Acts on the file dialog once it is shown.
void whenDialogShown(std::function<void(QFileDialog*)> act) {
    auto* timer = new QTimer(qApp);
    // Captured by value because the timer fires after whenDialogShown has returned.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                timer->stop();
                // Deletion is deferred because the timer's connection holds the lambda that is
                // running. Stopping it before act means the dialog is answered once.
                timer->deleteLater();
                act(dialog);
                return;
            }
        }
    });
    timer->start(5);
}

// What reading the file threw, if anything (waitFor does not pass exceptions on).
struct ReadingError {
    std::exception_ptr error;
};
// Taking path by value keeps it alive in the coroutine while the read is suspended.
QCoro::Task<ReadingError> readingError(QString path) {
    try {
        co_await readQgcPlanFileInBackground(std::move(path));
    } catch (...) {
        co_return ReadingError{std::current_exception()};
    }
    co_return ReadingError{};
}

}  // namespace

TEST_F(QgcPlanFileTest, ReadsUpToTenMebibytesAndRefusesOneByteMore) {
    QFile file(path("big.plan"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(10'485'760));
    file.close();
    // The resized file holds zero bytes, and each decodes to one character, so the text length is
    // 10 * 1024 * 1024.
    EXPECT_EQ(readQgcPlanText(path("big.plan")).size(), 10'485'760);

    ASSERT_TRUE(file.resize(10'485'761));
    EXPECT_THROW(readQgcPlanText(path("big.plan")), QgcPlanFileTooLarge);
}

TEST_F(QgcPlanFileTest, ReadingDecodesUtf8AndReportsFileErrors) {
    writeFile("ok.plan", "{\"groundStation\": \"地面站\"}");
    EXPECT_EQ(readQgcPlanText(path("ok.plan")), QString::fromUtf8("{\"groundStation\": \"地面站\"}"));

    // The byte 0xE9 followed by a quote is not valid UTF-8.
    writeFile("latin1.plan", "{\"a\": \"\xe9\"}");
    EXPECT_THROW(readQgcPlanText(path("latin1.plan")), QgcPlanFileNotText);
    EXPECT_THROW(readQgcPlanText(path("missing.plan")), std::filesystem::filesystem_error);
}

TEST(QgcPlanSavePath, AppendsThePlanExtensionOnlyWhenItIsMissing) {
    EXPECT_EQ(qgcPlanSavePath("/m/name"), "/m/name.plan");
    EXPECT_EQ(qgcPlanSavePath("/m/name.plan"), "/m/name.plan");
    EXPECT_EQ(qgcPlanSavePath("/m/NAME.PLAN"), "/m/NAME.PLAN");
    // A different extension is kept and extended, not replaced.
    EXPECT_EQ(qgcPlanSavePath("/m/name.txt"), "/m/name.txt.plan");
}

TEST_F(QgcPlanFileTest, SavesUnderTheExtendedNameButNeverOverAnUnnamedFile) {
    writeQgcPlanAtomically(path("name"), "first");
    EXPECT_EQ(contentOf("name.plan"), "first");

    // The caller gave name, not name.plan, so it has not asked to replace the existing file.
    EXPECT_THROW(writeQgcPlanAtomically(path("name"), "second"), QgcPlanFileExists);
    EXPECT_EQ(contentOf("name.plan"), "first");

    // The full name replaces the file.
    writeQgcPlanAtomically(path("name.plan"), "third");
    EXPECT_EQ(contentOf("name.plan"), "third");
    writeQgcPlanAtomically(path("UPPER.PLAN"), "升");
    EXPECT_EQ(contentOf("UPPER.PLAN"), QString("升").toUtf8());
    EXPECT_EQ(entries(), QStringList({"UPPER.PLAN", "name.plan"}));
}

TEST_F(QgcPlanFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    writeFile("keep.plan", "old plan");
    {
        // 1000 bytes cannot fit in 16, so the write breaks off partway; leaving the scope restores
        // the limit.
        FileSizeLimit diskFull(16);
        EXPECT_THROW(writeQgcPlanAtomically(path("keep.plan"), QString(1000, 'x')), std::filesystem::filesystem_error);
    }
    EXPECT_EQ(contentOf("keep.plan"), "old plan");
    EXPECT_EQ(entries(), QStringList({"keep.plan"}));

    // A target that cannot be replaced fails the rename.
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.plan/inside"));
    // A regular file cannot be renamed over a directory.
    EXPECT_THROW(writeQgcPlanAtomically(path("folder.plan"), "text"), std::filesystem::filesystem_error);
    EXPECT_EQ(entries(), QStringList({"folder.plan", "keep.plan"}));
}

TEST_F(QgcPlanFileTest, TemporaryFileLiesNextToTheTargetAndStartsWithItsName) {
    using namespace std::chrono;
    // A fixed time makes the temporary name predictable: target name, microseconds since the
    // epoch, then .tmp.
    const system_clock::time_point now{microseconds(1'700'000'000'123'456)};
    // Something that is not ours already holds the temporary name: the write fails and it stays.
    ASSERT_TRUE(QDir(dir.path()).mkdir("t.plan.1700000000123456.tmp"));
    EXPECT_THROW(writeQgcPlanAtomically(path("t.plan"), "text", now), std::filesystem::filesystem_error);
    EXPECT_EQ(entries(), QStringList({"t.plan.1700000000123456.tmp"}));
}

TEST_F(QgcPlanFileTest, DialogsGiveNoneOrFalseWhenCancelled) {
    whenDialogShown([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(QCoro::waitFor(openQgcPlanFile(nullptr)), std::nullopt);

    whenDialogShown([](QFileDialog* dialog) {
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->reject();
    });
    EXPECT_FALSE(QCoro::waitFor(saveQgcPlanFile(nullptr, "text")));
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(QgcPlanFileTest, DialogsReadAndWriteTheChosenFile) {
    const QString chosen = path("chosen");
    whenDialogShown([chosen](QFileDialog* dialog) {
        dialog->selectFile(chosen);
        static_cast<QDialog*>(dialog)->accept();  // protected in QFileDialog
    });
    const MissionPlan plan = MissionPlan::empty().placeTakeoff({24.0, 121.0}).addWaypoint({24.1, 121.1});
    const QString text = missionPlanToQgcPlan(plan, kQgcFirmwarePx4);
    EXPECT_TRUE(QCoro::waitFor(saveQgcPlanFile(nullptr, text)));
    // The dialog was given a name without an extension, so the added .plan is checked here as
    // well.
    EXPECT_EQ(contentOf("chosen.plan"), text.toUtf8());

    const QString file = path("chosen.plan");
    whenDialogShown([file](QFileDialog* dialog) {
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();  // protected in QFileDialog
    });
    EXPECT_EQ(QCoro::waitFor(openQgcPlanFile(nullptr)), std::optional<MissionPlan>(plan));
}

// 10 MiB of "[" once held the event loop for seconds and took most of a gigabyte before it was
// refused: it is decoded on the worker that reads it, and refused before it is built.
TEST_F(QgcPlanFileTest, AHostileFileIsRefusedOffTheEventLoop) {
    writeFile("nested.plan", QByteArray(10'485'760, '['));
    bool loopRan = false;
    // Fires only when the event loop runs, so loopRan tells whether the loop kept turning during
    // the read.
    QTimer::singleShot(0, [&] { loopRan = true; });
    QCoro::Task<ReadingError> reading = readingError(path("nested.plan"));
    EXPECT_FALSE(reading.isReady());  // the work went to a worker
    const std::exception_ptr error = QCoro::waitFor(std::move(reading)).error;
    try {
        // A null error means the read succeeded, and control falls through to the failure.
        if (error) std::rethrow_exception(error);
        ADD_FAILURE() << "read";
    } catch (const QgcPlanException& e) {
        EXPECT_EQ(e.problem(), QgcPlanProblem::notAPlanFile);
        EXPECT_EQ(e.detail(), QStringLiteral("plan text is nested too deeply"));
    }
    EXPECT_TRUE(loopRan);
}
