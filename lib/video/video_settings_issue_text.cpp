/*
 * Turns the issues found in the video settings into the Chinese messages shown to the operator,
 * one per issue, and joins them into a single line.
 */
#include "video/video_settings_issue_text.h"

#include <QStringList>

namespace kestrix {

QString videoSettingsIssueText(VideoSettingsIssue issue) {
    switch (issue) {
        case VideoSettingsIssue::udpUrlFormat:
            return QStringLiteral("格式應為「IP:埠」，例如 0.0.0.0:5600");
        case VideoSettingsIssue::udpUrlHost:
            return QStringLiteral("IP 位址格式錯誤");
        case VideoSettingsIssue::udpUrlPort:
            return QStringLiteral("埠號須為 1–65535");
    }
    // Reached only for a value outside the cases above, which yields a null string.
    return {};
}

std::optional<QString> videoUdpUrlErrorText(const VideoSettings& settings) {
    if (!settings.enabled) return std::nullopt;
    const std::vector<VideoSettingsIssue> issues = settings.issues();
    if (issues.empty()) return std::nullopt;
    QStringList texts;
    for (VideoSettingsIssue issue : issues) texts << videoSettingsIssueText(issue);
    return texts.join(QStringLiteral("；"));
}

}  // namespace kestrix
