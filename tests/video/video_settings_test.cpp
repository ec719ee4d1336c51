/*
 * Checks the video settings as a plain value, without widgets: defaults, copying, source names,
 * and the rules for the listen address. The address rules are a table of inputs with the exact
 * list of issues expected for each, and isValid must agree with an empty list.
 */
#include <gtest/gtest.h>

#include "core/video_settings.h"

namespace kestrix {
namespace {

using Issues = std::vector<VideoSettingsIssue>;

TEST(VideoSettingsTest, DefaultsAndCopy) {
    const VideoSettings defaults;
    EXPECT_FALSE(defaults.enabled);
    EXPECT_EQ(defaults.source, VideoSource::udpH264);
    EXPECT_EQ(defaults.udpUrl, "0.0.0.0:5600");
    EXPECT_EQ(defaults.copyWith(true, std::nullopt, QString("1.2.3.4:1")),
              (VideoSettings{true, VideoSource::udpH264, "1.2.3.4:1"}));
    EXPECT_EQ(videoSourceName(VideoSource::udpH264), "udpH264");
    EXPECT_EQ(videoSourceFromName(u"udpH264"), VideoSource::udpH264);
    // Names are matched with regard to case, and an unknown one gives nullopt instead of a default
    // source.
    EXPECT_EQ(videoSourceFromName(u"UdpH264"), std::nullopt);
}

TEST(VideoSettingsTest, AddressIssues) {
    // A missing host, port or colon gives the format issue alone. Otherwise host and port are
    // judged separately, so "a:b" yields both, host first. Spaces around either part are accepted,
    // ports run from 1 to 65535, and host names, IPv6 and leading zeros are refused.
    const std::pair<const char*, Issues> cases[] = {
        {"0.0.0.0:5600", {}},
        {"  239.1.2.3:5600 ", {}},
        {"0.0.0.0: 5600", {}},
        {"1.2.3.4:1", {}},
        {"1.2.3.4:65535", {}},
        {"0.0.0.0", {VideoSettingsIssue::udpUrlFormat}},
        {":5600", {VideoSettingsIssue::udpUrlFormat}},
        {"0.0.0.0:", {VideoSettingsIssue::udpUrlFormat}},
        {"", {VideoSettingsIssue::udpUrlFormat}},
        {"localhost:5600", {VideoSettingsIssue::udpUrlHost}},
        {"01.2.3.4:5600", {VideoSettingsIssue::udpUrlHost}},
        {"1.2.3:5600", {VideoSettingsIssue::udpUrlHost}},
        {"1.2.3.256:5600", {VideoSettingsIssue::udpUrlHost}},
        {"[::1]:5600", {VideoSettingsIssue::udpUrlHost}},
        {"1.2.3.4:0", {VideoSettingsIssue::udpUrlPort}},
        {"1.2.3.4:65536", {VideoSettingsIssue::udpUrlPort}},
        {"1.2.3.4:abc", {VideoSettingsIssue::udpUrlPort}},
        {"a:b", {VideoSettingsIssue::udpUrlHost, VideoSettingsIssue::udpUrlPort}},
    };
    for (const auto& [url, expected] : cases) {
        const VideoSettings settings{true, VideoSource::udpH264, QString::fromUtf8(url)};
        EXPECT_EQ(settings.issues(), expected) << url;
        EXPECT_EQ(settings.isValid(), expected.empty()) << url;
    }
    // Being switched off does not excuse a bad address: validity looks at the address either way.
    EXPECT_FALSE((VideoSettings{false, VideoSource::udpH264, "bad"}).isValid());
}

}  // namespace
}  // namespace kestrix
