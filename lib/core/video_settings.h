#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace kestrix {

// Where live video comes from. Stored by member name.
enum class VideoSource { udpH264 };

// "udpH264".
QString videoSourceName(VideoSource source);
std::optional<VideoSource> videoSourceFromName(QStringView name);

// What is wrong with a listen address, in the order they are found.
enum class VideoSettingsIssue { udpUrlFormat, udpUrlHost, udpUrlPort };

// The operator's live-video configuration.
struct VideoSettings {
    static constexpr const char* kDefaultUdpUrl = "0.0.0.0:5600";

    bool enabled = false;
    VideoSource source = VideoSource::udpH264;
    // IPv4 host, colon, port. The receiver listens on every interface; a multicast host only
    // adds a group membership.
    QString udpUrl = QString::fromLatin1(kDefaultUdpUrl);

    bool operator==(const VideoSettings&) const = default;

    VideoSettings copyWith(std::optional<bool> enabled = std::nullopt, std::optional<VideoSource> source = std::nullopt,
                           std::optional<QString> udpUrl = std::nullopt) const;

    // The problems of udpUrl; enabled and source are not looked at.
    std::vector<VideoSettingsIssue> issues() const;
    bool isValid() const { return issues().empty(); }
};

}  // namespace kestrix
