#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <qcoro/qcorotimer.h>

#include "ai/task_runner.h"
#include "screenshot_support.h"
#include "update/update_bloc.h"
#include "update/update_dialog.h"
#include "update/update_failure.h"
#include "update/update_prompt.h"
#include "update/update_texts.h"

namespace kestrix {
namespace {

// A repository that answers from its fields and records what it was asked.
struct FakeRepository : UpdateRepository {
    std::optional<AppUpdateInfo> latest;
    std::optional<Failure> fetchFailure;
    std::optional<QString> skipped;
    std::optional<Failure> skipFailure;
    std::optional<Failure> downloadFailure;
    std::optional<Failure> launchFailure;
    bool holdDownload = false;
    std::shared_ptr<DownloadCancel> lastCancel;
    std::vector<QString> calls;

    QCoro::Task<Result<std::optional<AppUpdateInfo>>> fetchLatest(bool beta) override {
        calls.push_back(beta ? "fetch beta" : "fetch");
        if (fetchFailure) co_return fail(*fetchFailure);
        co_return std::optional<AppUpdateInfo>(latest);
    }
    QCoro::Task<Result<QString>> download(AppUpdateInfo info, UpdateDownloader::Progress progress,
                                          std::shared_ptr<DownloadCancel> cancel) override {
        calls.push_back("download");
        lastCancel = cancel;
        for (qint64 r = 0; r <= info.size; r += 65536) progress(std::min(r, info.size), info.size);
        while (holdDownload && !cancel->requested()) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (downloadFailure) co_return fail(*downloadFailure);
        co_return QStringLiteral("/tmp/setup.run");
    }
    QCoro::Task<Result<void>> launchInstaller(AppUpdateInfo, QString path) override {
        calls.push_back("launch " + path);
        if (launchFailure) co_return fail(*launchFailure);
        co_return Result<void>{};
    }
    QCoro::Task<Result<void>> skipVersion(QString version) override {
        calls.push_back("skip " + version);
        if (skipFailure) co_return fail(*skipFailure);
        skipped = version;
        co_return Result<void>{};
    }
    QCoro::Task<std::optional<QString>> skippedVersion() override { co_return std::optional<QString>(skipped); }
    QCoro::Task<std::optional<QString>> interruptedInstall(QString) override { co_return std::nullopt; }
};

AppUpdateInfo release(const char* version, qint64 size = 50 * 1048576) {
    AppUpdateInfo info;
    info.version = version;
    info.channel = "stable";
    info.size = size;
    info.notes = "## 新功能\n- 設定頁\n> 更新前請降落\n修正錯誤";
    info.releasedAt = "2026-12-01";
    return info;
}

struct UpdateBlocTest : ::testing::Test {
    std::shared_ptr<FakeRepository> repo = std::make_shared<FakeRepository>();
    std::shared_ptr<UpdateBloc> bloc = std::make_shared<UpdateBloc>(repo, "1.2.0");
    std::vector<UpdateState> seen;
    Subscription sub = bloc->stream().listen([this](const UpdateState& s) { seen.push_back(s); });
    void settle() { test::pumpFor(30); }
    // An offer of 1.3.0 accepted, its download held until cancelled.
    void startHeldDownload() {
        repo->latest = release("1.3.0");
        repo->holdDownload = true;
        bloc->add(UpdateCheckRequested{true});
        settle();
        bloc->add(UpdateAccepted{});
        settle();
        ASSERT_EQ(bloc->state().status, UpdateStatus::downloading);
    }
};

TEST_F(UpdateBlocTest, ChecksOffersDownloadsAndHandsOver) {
    repo->latest = release("1.3.0");
    bloc->add(UpdateCheckRequested{true});
    settle();
    ASSERT_EQ(bloc->state().status, UpdateStatus::available);
    EXPECT_EQ(repo->calls, std::vector<QString>{"fetch"});
    // A check while the offer is open is ignored.
    bloc->add(UpdateCheckRequested{false});
    settle();
    EXPECT_EQ(repo->calls.size(), 1u);
    seen.clear();
    bloc->add(UpdateAccepted{});
    settle();
    EXPECT_EQ(bloc->state().status, UpdateStatus::installing);
    EXPECT_EQ(repo->calls.back(), "launch /tmp/setup.run");
    // Progress only when the whole percentage changes: 0 … 100 at most once each.
    const auto downloads = std::count_if(seen.begin(), seen.end(),
                                         [](const UpdateState& s) { return s.status == UpdateStatus::downloading; });
    EXPECT_LE(downloads, 102);
    EXPECT_GT(downloads, 50);
}

TEST_F(UpdateBlocTest, SkipsAreRememberedOrShownWhenTheyFail) {
    repo->latest = release("1.3.0");
    repo->skipFailure = Failure::unknownNative("Cannot save skipped version: disk full");
    bloc->add(UpdateCheckRequested{true});
    settle();
    bloc->add(UpdateVersionSkipped{});
    settle();
    // Not treated as done: the offer stays, with the reason.
    EXPECT_EQ(bloc->state().status, UpdateStatus::failed);
    ASSERT_TRUE(bloc->state().update);
    EXPECT_EQ(bloc->state().failure->message, "Cannot save skipped version: disk full");
    repo->skipFailure.reset();
    bloc->add(UpdateVersionSkipped{});
    settle();
    EXPECT_EQ(bloc->state().status, UpdateStatus::idle);
    // An automatic check now passes over the skipped version; one the operator asks for does not.
    bloc->add(UpdateCheckRequested{true});
    settle();
    EXPECT_EQ(bloc->state().status, UpdateStatus::upToDate);
    bloc->add(UpdateCheckRequested{false});
    settle();
    EXPECT_EQ(bloc->state().status, UpdateStatus::available);
}

// After a failed skip the dialog says so, and its retry retries the skip: nothing is downloaded
// or installed unless "立即更新" is pressed.
TEST_F(UpdateBlocTest, AFailedSkipIsRetriedAsASkipAndNeverInstalls) {
    test::DarkTheme theme;
    repo->latest = release("1.3.0");
    repo->skipFailure = Failure::unknownNative("Cannot save skipped version: disk full");
    bloc->add(UpdateCheckRequested{true});
    settle();
    UpdateDialog dialog(bloc);
    dialog.button("略過此版本")->click();
    settle();
    ASSERT_TRUE(bloc->state().skipFailed);
    EXPECT_EQ(dialog.statusLabel()->text(), "略過此版本失敗：無法儲存設定，請重試。目前版本仍可繼續使用。");
    EXPECT_NE(dialog.button("立即更新"), nullptr);
    EXPECT_NE(dialog.button("稍後下載"), nullptr);
    test::saveScreenshot(dialog.grab().toImage(), "update_dialog_skip_failed.png");
    // Failing again keeps it so; the retry never reaches the download.
    dialog.button("重試")->click();
    settle();
    EXPECT_EQ(bloc->state().status, UpdateStatus::failed);
    repo->skipFailure.reset();
    dialog.button("重試")->click();
    settle();
    EXPECT_EQ(repo->calls, (std::vector<QString>{"fetch", "skip 1.3.0", "skip 1.3.0", "skip 1.3.0"}));
    EXPECT_EQ(bloc->state().status, UpdateStatus::idle);
    EXPECT_EQ(repo->skipped, QStringLiteral("1.3.0"));
}

TEST_F(UpdateBlocTest, ARequiredUpdateCanBePutOffOnlyAfterAFailedAttempt) {
    AppUpdateInfo info = release("1.3.0");
    info.minSupportedVersion = "1.2.1";
    repo->latest = info;
    bloc->add(UpdateCheckRequested{true});
    settle();
    ASSERT_TRUE(bloc->state().update->required);
    bloc->add(UpdatePostponed{});
    bloc->add(UpdateVersionSkipped{});
    settle();
    EXPECT_EQ(bloc->state().status, UpdateStatus::available);
    repo->downloadFailure = updateFailure("Downloaded installer does not match manifest size/sha256",
                                          UpdateFailureKind::integrity);
    bloc->add(UpdateAccepted{});
    settle();
    EXPECT_EQ(bloc->state().status, UpdateStatus::failed);
    EXPECT_TRUE(bloc->state().canDefer());
    bloc->add(UpdatePostponed{});
    settle();
    EXPECT_EQ(bloc->state().status, UpdateStatus::idle);
    EXPECT_TRUE(bloc->state().attemptFailed);
}

TEST_F(UpdateBlocTest, CancelPutsTheOfferBack) {
    startHeldDownload();
    bloc->add(UpdateDownloadCancelled{});
    settle();
    EXPECT_TRUE(repo->lastCancel->requested());
    EXPECT_EQ(bloc->state().status, UpdateStatus::available);
    EXPECT_EQ(bloc->state().total, 0);
    EXPECT_FALSE(bloc->state().attemptFailed);
}

// The holder may go while its download runs: the download is cancelled and the acceptance,
// woken by it, touches nothing of the holder.
TEST_F(UpdateBlocTest, AHolderDestroyedDuringTheDownloadCancelsIt) {
    startHeldDownload();
    sub.cancel();
    bloc.reset();
    settle();
    EXPECT_TRUE(repo->lastCancel->requested());
    EXPECT_EQ(std::count(repo->calls.begin(), repo->calls.end(), QStringLiteral("launch /tmp/setup.run")), 0);
}

TEST(UpdateTexts, SizesFailuresAndNotes) {
    EXPECT_EQ(megabytes(50 * 1048576), "50.0");
    EXPECT_EQ(megabytes(1048576 * 3 / 2), "1.5");
    EXPECT_EQ(megabytes(0), "0.0");
    EXPECT_EQ(updateFailureText(updateFailure("x", UpdateFailureKind::network)), "無法連線到更新伺服器，請確認網路");
    EXPECT_EQ(updateFailureText(std::nullopt), "發生未預期的錯誤");
    const auto lines = releaseNoteLines("## Title\n- word\n> careful\nplain\n\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (ReleaseNoteLine{ReleaseNoteLine::Kind::heading, "Title"}));
    EXPECT_EQ(lines[1], (ReleaseNoteLine{ReleaseNoteLine::Kind::item, "•  word"}));
    EXPECT_EQ(lines[2], (ReleaseNoteLine{ReleaseNoteLine::Kind::warning, "careful"}));
    EXPECT_EQ(lines[3], (ReleaseNoteLine{ReleaseNoteLine::Kind::plain, "plain"}));
}

TEST_F(UpdateBlocTest, ThePromptOpensOneDialogReportsChecksAndExits) {
    test::DarkTheme theme;
    QWidget host;
    host.resize(1280, 800);
    host.show();
    std::vector<QString> messages;
    int exits = 0;
    UpdatePrompt prompt(
        bloc, &host, [&messages](const QString& text) { messages.push_back(text); }, [&exits] { ++exits; });
    bloc->add(UpdateCheckRequested{false});
    settle();
    EXPECT_EQ(messages, std::vector<QString>{"目前已是最新版本（1.2.0）"});
    repo->fetchFailure = updateFailure("Update feed unreachable: x", UpdateFailureKind::network);
    bloc->add(UpdateCheckRequested{true});
    settle();
    EXPECT_EQ(messages.size(), 1u);
    bloc->add(UpdateCheckRequested{false});
    settle();
    EXPECT_EQ(messages.back(), "檢查更新失敗：無法連線到更新伺服器，請確認網路");

    repo->fetchFailure.reset();
    repo->latest = release("1.3.0");
    bloc->add(UpdateCheckRequested{true});
    settle();
    auto dialogs = host.findChildren<UpdateDialog*>();
    ASSERT_EQ(dialogs.size(), 1u);
    UpdateDialog* dialog = dialogs[0];
    test::pumpFor(50);
    test::saveScreenshot(dialog->grab().toImage(), "update_dialog.png");
    EXPECT_NE(dialog->button("略過此版本"), nullptr);
    EXPECT_NE(dialog->button("稍後下載"), nullptr);
    EXPECT_TRUE(dialog->statusLabel()->text().startsWith("下載大小約 50.0 MB"));

    repo->launchFailure = updateFailure("Cannot start installer: x", UpdateFailureKind::launch);
    dialog->button("立即更新")->click();
    settle();
    EXPECT_EQ(dialog->statusLabel()->text(), "無法啟動安裝程式。目前版本仍可繼續使用。");
    ASSERT_NE(dialog->button("重試"), nullptr);
    test::pumpFor(50);
    test::saveScreenshot(dialog->grab().toImage(), "update_dialog_failed.png");
    repo->launchFailure.reset();
    dialog->button("重試")->click();
    settle();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(dialog->findChildren<QPushButton*>().size(), 0);
    test::saveScreenshot(dialog->grab().toImage(), "update_dialog_installing.png");
}

}  // namespace
}  // namespace kestrix
