/*
 * Runs the favorites repository against a real preferences file in a temporary folder, so the
 * stored text and the file errors are what Qt really produces. Each coroutine is driven to its end
 * by a blocking wait, which lets the tests read as plain sequential steps. One test follows the
 * lists of two autopilot families through save and load, the other gives the store text it cannot
 * parse and a path it cannot write.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include "core/preferences.h"
#include "parameters/parameter_favorites_repository.h"
#include "printers.h"

namespace kestrix {
namespace {

template <typename T>
T wait(QCoro::Task<T> task) {
    // QCoro tasks are move-only. waitFor spins a local event loop until the task is done.
    return QCoro::waitFor(std::move(task));
}

TEST(ParameterFavoritesTest, ListsBelongToTheAutopilotFamilyAndAreStoredSorted) {
    QTemporaryDir dir;
    const QString file = dir.filePath("preferences.ini");
    ParameterFavoritesRepositoryImpl repository{ParameterFavoritesDataSource(file)};
    EXPECT_EQ(wait(repository.load(AutopilotKind::px4)).value(), QSet<QString>{});
    ASSERT_TRUE(wait(repository.save(AutopilotKind::px4, {"MPC_XY_VEL_MAX", "ATT_W", "GHOST"})));
    EXPECT_EQ(wait(repository.load(AutopilotKind::px4)).value(), (QSet<QString>{"ATT_W", "GHOST", "MPC_XY_VEL_MAX"}));
    EXPECT_EQ(wait(repository.load(AutopilotKind::arduPilot)).value(), QSet<QString>{});
    // Checked in the file itself, because a QSet has no order and cannot show that the names were
    // sorted.
    EXPECT_EQ(Preferences(file).getString("parameter_favorites_px4"),
              QStringLiteral(R"(["ATT_W","GHOST","MPC_XY_VEL_MAX"])"));
    // An emptied list is stored as an empty array.
    ASSERT_TRUE(wait(repository.save(AutopilotKind::px4, {})));
    EXPECT_EQ(Preferences(file).getString("parameter_favorites_px4"), QStringLiteral("[]"));
}

TEST(ParameterFavoritesTest, StoreErrorsBecomeFailuresWithTheOperatorText) {
    QTemporaryDir dir;
    const QString file = dir.filePath("preferences.ini");
    {
        // The inner scope closes the file, which flushes it before the repository reads it.
        QFile broken(file);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("[General]\nparameter_favorites_arduPilot=not json\n");
    }
    ParameterFavoritesRepositoryImpl repository{ParameterFavoritesDataSource(file)};
    const auto loaded = wait(repository.load(AutopilotKind::arduPilot));
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind, FailureKind::UnknownNative);
    EXPECT_TRUE(loaded.error().message.startsWith("讀取參數 Favorites 失敗：")) << loaded.error().message.toStdString();

    // A plain file where the folder should be.
    ParameterFavoritesRepositoryImpl unwritable{ParameterFavoritesDataSource(file + "/p.ini")};
    const auto saved = wait(unwritable.save(AutopilotKind::px4, {"A"}));
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message.startsWith("儲存參數 Favorites 失敗：")) << saved.error().message.toStdString();
}

}  // namespace
}  // namespace kestrix
