/*
 * Checks what the repository remembers about updates in a preferences file. An attempted version
 * is planted through a separate Preferences object and asked for through the repository, and the
 * file is then inspected to see whether the entry survived. The skipped version goes in and out
 * through the repository, and a second repository on an unwritable path shows the failure.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

#include "ai/task_runner.h"
#include "core/preferences.h"
#include "update/update_repository.h"

namespace kestrix {
namespace {

TEST(UpdateRepository, TheAttemptedVersionTellsAnInterruptedInstallOnce) {
    QTemporaryDir root;
    const QString file = root.filePath("preferences.ini");
    auto remote = std::make_shared<UpdateRemoteDataSource>(QUrl("https://updates.invalid/feed"));
    UpdateRepository repository(remote, nullptr, nullptr, file);
    auto attempted = [&](const char* value) {
        Preferences(file).write({Preferences::text("update_attempted_version", value)});
    };
    attempted("0.3.0");
    // 0.2.0 still running after 0.3.0 was attempted means the install did not take, so the entry
    // stays; once 0.3.0 runs, it goes.
    EXPECT_EQ(test::finish(repository.interruptedInstall("0.2.0")), QStringLiteral("0.3.0"));
    EXPECT_TRUE(Preferences(file).contains("update_attempted_version"));
    EXPECT_EQ(test::finish(repository.interruptedInstall("0.3.0")), std::nullopt);
    EXPECT_FALSE(Preferences(file).contains("update_attempted_version"));
    attempted("not a version");
    EXPECT_EQ(test::finish(repository.interruptedInstall("0.2.0")), std::nullopt);
    EXPECT_FALSE(Preferences(file).contains("update_attempted_version"));

    EXPECT_TRUE(test::finish(repository.skipVersion("1.3.0")).has_value());
    EXPECT_EQ(test::finish(repository.skippedVersion()), QStringLiteral("1.3.0"));
    // A store that cannot be written: the skip fails and says why.
    UpdateRepository unwritable(remote, nullptr, nullptr, root.filePath("missing/dir/preferences.ini"));
    // Write permission comes back before the assertions, so that a failing one cannot keep
    // QTemporaryDir from removing its contents.
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::ExeOwner);
    const Result<void> skipped = test::finish(unwritable.skipVersion("1.3.0"));
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root is not held back by directory permissions, so only other users see the failure.
    if (getuid() != 0) {
        ASSERT_FALSE(skipped.has_value());
        EXPECT_TRUE(skipped.error().message.startsWith("Cannot save skipped version: "));
    }
}

}  // namespace
}  // namespace kestrix
