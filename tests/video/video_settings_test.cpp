#include <gtest/gtest.h>

#include "video/video_settings.h"

namespace kestrix {
namespace {

using Issues = std::vector<VideoSettingsIssue>;

TEST(VideoSettingsTest, DefaultsAndCopy) {
    const VideoSettings defaults;
    EXPECT_FALSE(defaults.enabled);
    EXPECT_EQ(defaults.source, VideoSource::UdpH264);
    EXPECT_EQ(defaults.udpUrl, "0.0.0.0:5600");
    EXPECT_EQ(defaults.copyWith(true, std::nullopt, QString("1.2.3.4:1")),
              (VideoSettings{true, VideoSource::UdpH264, "1.2.3.4:1"}));
    EXPECT_EQ(videoSourceName(VideoSource::UdpH264), "udpH264");
    EXPECT_EQ(videoSourceFromName(u"udpH264"), VideoSource::UdpH264);
    EXPECT_EQ(videoSourceFromName(u"UdpH264"), std::nullopt);
}

TEST(VideoSettingsTest, AddressIssues) {
    const std::pair<const char*, Issues> cases[] = {
        {"0.0.0.0:5600", {}},
        {"  239.1.2.3:5600 ", {}},
        {"0.0.0.0: 5600", {}},
        {"1.2.3.4:1", {}},
        {"1.2.3.4:65535", {}},
        {"0.0.0.0", {VideoSettingsIssue::UdpUrlFormat}},
        {":5600", {VideoSettingsIssue::UdpUrlFormat}},
        {"0.0.0.0:", {VideoSettingsIssue::UdpUrlFormat}},
        {"", {VideoSettingsIssue::UdpUrlFormat}},
        {"localhost:5600", {VideoSettingsIssue::UdpUrlHost}},
        {"01.2.3.4:5600", {VideoSettingsIssue::UdpUrlHost}},
        {"1.2.3:5600", {VideoSettingsIssue::UdpUrlHost}},
        {"1.2.3.256:5600", {VideoSettingsIssue::UdpUrlHost}},
        {"[::1]:5600", {VideoSettingsIssue::UdpUrlHost}},
        {"1.2.3.4:0", {VideoSettingsIssue::UdpUrlPort}},
        {"1.2.3.4:65536", {VideoSettingsIssue::UdpUrlPort}},
        {"1.2.3.4:abc", {VideoSettingsIssue::UdpUrlPort}},
        {"a:b", {VideoSettingsIssue::UdpUrlHost, VideoSettingsIssue::UdpUrlPort}},
    };
    for (const auto& [url, expected] : cases) {
        const VideoSettings settings{true, VideoSource::UdpH264, QString::fromUtf8(url)};
        EXPECT_EQ(settings.issues(), expected) << url;
        EXPECT_EQ(settings.isValid(), expected.empty()) << url;
    }
    EXPECT_FALSE((VideoSettings{false, VideoSource::UdpH264, "bad"}).isValid());
}

}  // namespace
}  // namespace kestrix
