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

SystemAlertSound::SystemAlertSound() {
    if (QString canberra = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
        !canberra.isEmpty()) {
        _program = canberra;
        _arguments = {QStringLiteral("-i"), QStringLiteral("bell")};
        return;
    }
    const QString paplay = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    if (paplay.isEmpty()) return;
    for (const char* file : kBellFiles) {
        if (QFileInfo::exists(QString::fromLatin1(file))) {
            _program = paplay;
            _arguments = {QString::fromLatin1(file)};
            return;
        }
    }
}

void SystemAlertSound::play() {
    if (_program.isEmpty() || !QProcess::startDetached(_program, _arguments)) QApplication::beep();
}

}  // namespace kestrix
