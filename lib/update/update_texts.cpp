/*
 * Turns update failures, byte counts and release notes into operator text. The functions share no
 * state, and release notes are handled line by line, the first matching form deciding how a line
 * is shown.
 */
#include "update/update_texts.h"

#include <QRegularExpression>
#include <cmath>

#include "update/update_failure.h"

namespace kestrix {

QString updateFailureText(const std::optional<Failure>& failure) {
    // The detail number is read as an UpdateFailureKind only once the kind is known to be Update.
    // A value without a case leaves the switch and gets the general text.
    if (failure && failure->kind == FailureKind::Update) {
        switch (static_cast<UpdateFailureKind>(failure->detail)) {
            case UpdateFailureKind::network:
                return QStringLiteral("無法連線到更新伺服器，請確認網路");
            case UpdateFailureKind::invalidManifest:
                return QStringLiteral("更新伺服器的版本資訊有誤");
            case UpdateFailureKind::integrity:
                return QStringLiteral("下載的檔案驗證失敗，請重試");
            case UpdateFailureKind::launch:
                return QStringLiteral("無法啟動安裝程式");
        }
    }
    return QStringLiteral("發生未預期的錯誤");
}

// One MB is 1024 * 1024 bytes here: 1572864 gives "1.5".
QString megabytes(qint64 bytes) { return QString::number(std::round(bytes / 1048576.0 * 10) / 10, 'f', 1); }

std::vector<ReleaseNoteLine> releaseNoteLines(const QString& notes) {
    // Blank space must follow the marks, so "#12 fixed" stays a plain line.
    static const QRegularExpression heading(QStringLiteral("^#{1,6}\\s+(.*)$"));
    static const QRegularExpression item(QStringLiteral("^[-*]\\s+(.*)$"));
    std::vector<ReleaseNoteLine> lines;
    for (const QString& raw : notes.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        if (const auto m = heading.match(line); m.hasMatch()) {
            lines.push_back({ReleaseNoteLine::Kind::heading, m.captured(1)});
        } else if (line.startsWith(u'>')) {
            // Unlike headings and items, a warning needs no space after its mark.
            lines.push_back({ReleaseNoteLine::Kind::warning, line.mid(1).trimmed()});
        } else if (const auto m2 = item.match(line); m2.hasMatch()) {
            lines.push_back({ReleaseNoteLine::Kind::item, QStringLiteral("•  ") + m2.captured(1)});
        } else {
            lines.push_back({ReleaseNoteLine::Kind::plain, line});
        }
    }
    return lines;
}

}  // namespace kestrix
