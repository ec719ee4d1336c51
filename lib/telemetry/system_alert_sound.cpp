/*
 * Plays the alert through an external player, with a bell callback as the fallback. The
 * constructor picks the player once, and play() starts a new process on each call without waiting
 * for it. The process callbacks count running players and ring the bell on failure.
 */
#include "telemetry/system_alert_sound.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kestrix {

namespace {

const char* const kBellFiles[] = {
    "/usr/share/sounds/freedesktop/stereo/bell.oga",
    "/usr/share/sounds/freedesktop/stereo/dialog-warning.oga",
};

}  // namespace

// When no player is found, or paplay has no bell file to play, _program stays empty and play()
// rings the bell directly.
SystemAlertSound::SystemAlertSound() : _bell([] { QApplication::beep(); }) {
    if (QString canberra = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
        !canberra.isEmpty()) {
        _program = canberra;
        _arguments = {QStringLiteral("-i"), QStringLiteral("bell")};
        return;
    }
    const QString paplay = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    if (paplay.isEmpty()) return;
    // The first file that exists wins, so the order of the list is the order of preference.
    for (const char* file : kBellFiles) {
        if (QFileInfo::exists(QString::fromLatin1(file))) {
            _program = paplay;
            _arguments = {QString::fromLatin1(file)};
            return;
        }
    }
}

SystemAlertSound::SystemAlertSound(QString program, QStringList arguments, Bell bell)
    : _program(std::move(program)), _arguments(std::move(arguments)), _bell(std::move(bell)) {}

void SystemAlertSound::play() {
    if (_program.isEmpty()) {
        _bell();
        return;
    }
    // The process owns itself: it outlives this call and is deleted once it has ended.
    auto* player = new QProcess;
    player->setProgram(_program);
    player->setArguments(_arguments);
    // Nobody reads the player's output; without this QProcess would collect it in its buffers.
    player->setStandardOutputFile(QProcess::nullDevice());
    player->setStandardErrorFile(QProcess::nullDevice());
    // The callbacks hold copies of the bell and the counter instead of this, because a player may
    // still run after this object is gone.
    const Bell bell = _bell;
    const std::shared_ptr<int> playing = _playing;
    // Counted before start(), so a failure reported from within start() takes the counter from 1
    // back to 0 and not below zero.
    ++*playing;
    QObject::connect(player, &QProcess::finished, player,
                     [player, bell, playing](int code, QProcess::ExitStatus status) {
                         --*playing;
                         if (status != QProcess::NormalExit || code != 0) bell();
                         player->deleteLater();
                     });
    QObject::connect(player, &QProcess::errorOccurred, player,
                     [player, bell, playing](QProcess::ProcessError error) {
                         // A player that failed to start never emits finished, so it is counted
                         // down here; handling the other errors too would count the same player
                         // down twice.
                         if (error != QProcess::FailedToStart) return;  // the others end in finished
                         --*playing;
                         bell();
                         player->deleteLater();
                     });
    player->start();
}

}  // namespace kestrix
