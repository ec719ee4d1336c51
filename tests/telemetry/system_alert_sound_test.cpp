/*
 * Plays the alert with real child processes and counts how often the fallback callback, the bell,
 * is called. Each case runs one program to its end in the Qt event loop and compares the count
 * with the expected one.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>

#include "telemetry/system_alert_sound.h"

using namespace kestrix;

namespace {

struct PlayerCase {
    const char* name;
    QString program;
    QStringList arguments;
    int bells;
};

// Runs the event loop until the player has ended (a real process: at most a few seconds).
int bellsAfterPlaying(const PlayerCase& player) {
    // Declared before the sound, whose callback refers to it, so it outlives that object.
    int bells = 0;
    SystemAlertSound sound(player.program, player.arguments, [&] { ++bells; });
    sound.play();
    const QDeadlineTimer deadline(5000);
    while (sound.isPlaying() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Fails when the deadline ended the loop; the count is then taken from an unfinished run.
    EXPECT_FALSE(sound.isPlaying());
    return bells;
}

TEST(SystemAlertSound, TheTerminalBellRingsWheneverThePlayerDoesNotPlay) {
    // The failures differ in kind: a non-zero exit code, a shell that kills itself by signal, and
    // a program that cannot be started.
    const PlayerCase cases[] = {
        {"played", QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}, 0},
        {"exits with an error",
         QStringLiteral("/bin/sh"),
         {QStringLiteral("-c"), QStringLiteral("exit 1")},
         1},
        {"killed", QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}, 1},
        {"missing", QStringLiteral("/nonexistent/canberra-gtk-play"), {}, 1},
        {"no player at all", QString(), {}, 1},
    };
    for (const PlayerCase& player : cases) {
        EXPECT_EQ(bellsAfterPlaying(player), player.bells) << player.name;
    }
}

}  // namespace
