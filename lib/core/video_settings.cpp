/*
 * Converts video sources to and from their stored names, copies settings with chosen fields
 * replaced, and checks the listen address. The check splits the trimmed text at its last colon and
 * tests host and port separately, so one address can yield both issues, while a failed split ends
 * it at once.
 */
#include "core/video_settings.h"

#include <QList>

namespace kestrix {

QString videoSourceName(VideoSource source) {
    switch (source) {
    case VideoSource::udpH264:
        return QStringLiteral("udpH264");
    }
    return {};
}

// The match is exact and case-sensitive; an unknown name gives nullopt, leaving the fallback to
// the caller.
std::optional<VideoSource> videoSourceFromName(QStringView name) {
    if (name == videoSourceName(VideoSource::udpH264)) {
        return VideoSource::udpH264;
    }
    return std::nullopt;
}

VideoSettings VideoSettings::copyWith(std::optional<bool> enabled, std::optional<VideoSource> source,
                                      std::optional<QString> udpUrl) const {
    VideoSettings copy = *this;
    // Tests whether a value was given, not the value itself, so passing false still switches video
    // off.
    if (enabled) {
        copy.enabled = *enabled;
    }
    if (source) {
        copy.source = *source;
    }
    if (udpUrl) {
        copy.udpUrl = std::move(*udpUrl);
    }
    return copy;
}

namespace {

// Each octet must read back as itself: no signs, spaces, empty parts or leading zeros.
bool isDottedIpv4(QStringView host) {
    const auto parts = host.split(u'.');
    if (parts.size() != 4) {
        return false;
    }
    for (QStringView part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        // "01" parses as 1 but prints as "1", so the comparison rejects it.
        if (!ok || value < 0 || value > 255 || QString::number(value) != part) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<VideoSettingsIssue> VideoSettings::issues() const {
    const QString text = udpUrl.trimmed();
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0 || colon == text.size() - 1) {
        return {VideoSettingsIssue::udpUrlFormat};
    }
    std::vector<VideoSettingsIssue> found;
    if (!isDottedIpv4(QStringView(text).left(colon))) {
        found.push_back(VideoSettingsIssue::udpUrlHost);
    }
    // White space around the port number is tolerated.
    bool ok = false;
    const int port = QStringView(text).mid(colon + 1).trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        found.push_back(VideoSettingsIssue::udpUrlPort);
    }
    return found;
}

}  // namespace kestrix
