#pragma once

#include <QString>
#include <optional>

#include "core/video_settings.h"

namespace kestrix {

QString videoSettingsIssueText(VideoSettingsIssue issue);

// The address field's error line: only while video is on and the address has issues, every
// issue's text joined with "；".
std::optional<QString> videoUdpUrlErrorText(const VideoSettings& settings);

}  // namespace kestrix
